%TOLVANE_WARP  The frequency-warped sequence of a signal: its coefficients in powers of D.
%   C = TOLVANE_WARP(X, LAMBDA, N) is the first N coefficients of the sequence C with
%
%       C(1) + C(2)*D + C(3)*D^2 + ...  =  X(1) + X(2)*z^-1 + X(3)*z^-2 + ...
%
%   where D(z) = (z^-1 - LAMBDA)/(1 - LAMBDA*z^-1) is the all-pass section TOLVANE cascades.
%   The warped FIR filter with the coefficients C is the ordinary FIR filter X:
%   TOLVANE_FILTER(C, LAMBDA, S) is FILTER(X, 1, S), to rounding, once N is long enough that
%   the coefficients left out have vanished. Warping X this way takes its spectrum onto the
%   warped axis: for 0 < LAMBDA < 1 the low frequencies of X are spread over more of C's
%   axis (for LAMBDA < 0 the high ones), and C is longer than X: its tail falls below rounding
%   within about 1.25*NUMEL(X)*(1 + |LAMBDA|)/(1 - |LAMBDA|) samples, relatively more for a
%   short X (TOLVANE_PRONY's help has the figures). TOLVANE_PRONY fits a warped filter to an
%   impulse response this way.
%
%   Since z^-1 = (D + LAMBDA)/(1 + LAMBDA*D), a section with the coefficient -LAMBDA in D, C
%   is the impulse response of the warped FIR filter X at -LAMBDA, and TOLVANE_WARP returns
%   exactly the bits of
%
%       TOLVANE_FILTER(X, -LAMBDA, [1; zeros(N - 1, 1)])
%
%   for each column of X: every product and sum rounded once, in the order TOLVANE_FILTER
%   sums them, the same bits on every platform. At LAMBDA = 0, C is X cut or padded with
%   zeros to N samples. Warping back, TOLVANE_WARP(C, -LAMBDA, NUMEL(X)) gives X again, to
%   rounding, where C held the whole sequence.
%
%   Inputs.
%     X       real double vector or matrix. A row gives a row; a column or a scalar gives a
%             column; a matrix is one sequence a column, each with the bits of its own call.
%             An empty X warps to zeros.
%     LAMBDA  real numeric scalar, the coefficient of every all-pass section; |LAMBDA| < 1
%             for a sequence that decays.
%     N       positive integer, the number of coefficients.
%   Output.
%     C       1 x N for a row X, N x 1 for a column or a scalar, N x K for a matrix of K
%             columns.
%
%   Example: a short FIR filter as a warped one, and back.
%       lambda = 0.7;
%       x = [1 -0.6 0.25 0.1];
%       c = tolvane_warp(x, lambda, 200);          % 200 coefficients: the tail is gone
%       s = randn(1000, 1);
%       disp(max(abs(tolvane_filter(c, lambda, s) - filter(x, 1, s))))   % about 1e-15
%       disp(max(abs(tolvane_warp(c, -lambda, 4) - x)))                   % about 1e-16
%
%   Errors (identifier, when):
%     tolvane:notEnoughInputs      fewer than 3 inputs
%     tolvane:tooManyInputs        more than 3 inputs
%     tolvane:xNotRealDouble       X is not a real, full double array
%     tolvane:xNotMatrix           X has more than two dimensions
%     tolvane:lambdaNotRealScalar  LAMBDA is not a real numeric scalar
%     tolvane:nNotPositiveInteger  N is not a positive integer scalar
%     tolvane:resultTooLarge       C would take more memory than the machine has
%   and TOLVANE_FILTER's errors, such as tolvane:notBuilt when its module is missing.
%
%   See also TOLVANE_FILTER, TOLVANE_PRONY, TOLVANE_UNWARP, TOLVANE_LAMBDA.

function c = tolvane_warp(x, lambda, n, varargin)
usage = 'usage: c = tolvane_warp(x, lambda, n)';
if nargin < 3
    error('tolvane:notEnoughInputs', ...
          'tolvane_warp: needs x, lambda and n, got %d input(s); %s', nargin, usage);
end
if nargin > 3
    error('tolvane:tooManyInputs', ...
          'tolvane_warp: takes 3 inputs (x, lambda, n), got %d; %s', nargin, usage);
end
require_double('tolvane_warp', x, 'tolvane:xNotRealDouble', 'x (input 1)', ...
               'double vector or matrix', usage);
if ndims(x) > 2
    error('tolvane:xNotMatrix', ...
          ['tolvane_warp: x (input 1) must be a vector or a matrix with one sequence a ', ...
           'column, not an array of %d dimensions; %s'], ndims(x), usage);
end
require_lambda('tolvane_warp', lambda, 2, usage);
if ~isnumeric(n) || ~isreal(n) || ~isscalar(n) || ~isfinite(n) || n < 1 || n ~= fix(n)
    error('tolvane:nNotPositiveInteger', ...
          'tolvane_warp: n (input 3) must be a positive integer scalar, not %s; %s', ...
          describe(n), usage);
end
lambda = double(full(lambda));
n = double(full(n));
% c, n a sequence (a row is one), and the impulse it is the response to.
sequences = size(x, 2);
if size(x, 1) == 1
    sequences = 1;
end
require_memory('tolvane_warp: c (output 1)', n * sequences, 8 * (n * sequences + n));

% z^-1 is the section with the coefficient -lambda in D: c is x's warped FIR filter there,
% run on an impulse.
if size(x, 1) == 1 && size(x, 2) ~= 1
    c = tolvane_filter(x, -lambda, [1, zeros(1, n - 1)]);
else
    impulse = [1; zeros(n - 1, 1)];
    c = zeros(n, size(x, 2));
    for k = 1:size(x, 2)
        c(:, k) = tolvane_filter(x(:, k), -lambda, impulse);
    end
end
end
