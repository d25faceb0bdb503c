%TOLVANE_IIR  Warped pole-zero filter: B(D)/A(D), D the all-pass section of tolvane.
%   Y = TOLVANE_IIR(B, A, LAMBDA, X) filters X by B(D(z)) / A(D(z)), where
%   D(z) = (z^-1 - LAMBDA) / (1 - LAMBDA*z^-1) is the first-order all-pass section that TOLVANE
%   cascades, from rest. At LAMBDA = 0 it is FILTER(B, A, X). It resynthesises a signal from
%   its warped linear prediction residual (TOLVANE_IIR(1, A, LAMBDA, E) undoes
%   TOLVANE_FILTER(A, LAMBDA, X)), and runs warped IIR designs and equalisers.
%
%   One cascade of N = MAX(NUMEL(B), NUMEL(A)) - 1 sections carries w = X / A(D): tap 0 is w,
%   and Y = B(D) w is the weighted sum of the taps. The shorter of B and A counts as padded
%   with zeros, as in FILTER. The sections make the loop through A delay-free: tap k holds
%   (-LAMBDA)^k * w(n) plus a part q_k that the past gives, and each sample solves it exactly,
%   in this order, each product, sum and quotient rounded once (t are the taps before sample n):
%
%       q1 = LAMBDA*t1 + t0,  qk = (LAMBDA*tk + t(k-1)) - LAMBDA*q(k-1),  k = 2..NUMEL(A)-1
%       w  = X(n)/G - c1*q1 - c2*q2 - ...,  subtracted left to right,  ck = A(k+1)/G
%       G  = A(1) + A(2)*g1 + A(3)*g2 + ...,  g1 = -LAMBDA, gk = g(k-1) * -LAMBDA
%
%   then the taps advance with w as in TOLVANE, and Y(n) = B(1)*w + B(2)*t1 + ... with the new
%   taps, summed left to right. A is taken as given: A(1) needs no division beforehand, since
%   w = X / A(D) already carries it, and the response is B(D)/A(D) as FILTER normalises it.
%   Dividing X by G, not the sum, keeps the division off each sample's chain of operations.
%
%   [Y, ZF] = TOLVANE_IIR(B, A, LAMBDA, X, ZI) starts from the taps ZI and returns the taps of
%   w after the last sample. These are the cascade's state as TOLVANE and TOLVANE_FILTER keep
%   it, the same bits as [~, ZF] = TOLVANE(w, N, LAMBDA): a state from either continues here,
%   and the state of TOLVANE_FILTER's analysis hands over to this function's resynthesis.
%   ZI and ZF take the places of FILTER's but not their form: they are the N + 1 taps of w,
%   tap 0 included, where FILTER's ZI has N delays of its own form. A ZI made for FILTER, or
%   by FILTIC, is one short and is refused (tolvane:stateTooShort, or tolvane:stateWrongSize
%   for a matrix X); from rest, pass [].
%   Block by block, each call passing ZF to the next, the results are those of one call.
%   With A = 1 it is the warped FIR filter: the same bits as TOLVANE_FILTER(B, LAMBDA, X, ZI).
%
%   Inputs.
%     B       real double vector of numerator coefficients. Empty gives Y of zeros.
%     A       real double vector of denominator coefficients; A(1) must be nonzero.
%     LAMBDA  real numeric scalar, the coefficient of every section.
%     X       real double vector (one channel; Y has its shape) or matrix (one channel a
%             column, each with the bits of its own call). Empty gives an empty Y and ZI back.
%     ZI      for one channel, a real double array of at least N + 1 elements, as TOLVANE
%             takes its state (the first N + 1 are used; the shape does not matter); for a
%             matrix X, (N + 1) x channels, column c the taps of channel c; [] is rest.
%   ZF is a 1 x (N+1) row for one channel, (N+1) x channels for a matrix X.
%
%   NaN and Inf propagate. An unstable filter runs and grows; it does not stop with an error.
%   Against the exact response, stable filters up to order 24 with |LAMBDA| <= 0.85 stay
%   within 1e-10 of the response's peak, where the same filter converted to an ordinary one
%   and run by FILTER loses that accuracy from order 16 or so and diverges at order 24 and
%   LAMBDA = 0.76.
%
%   Example: warped linear prediction of a frame, and resynthesis from its residual.
%       x = filter(1, [1 -1.8 0.9], randn(4000, 1));   % noise with a resonance
%       lambda = 0.57;
%       a = tolvane_lpc(x, 12, lambda);                % the predictor, a(1) = 1
%       e = tolvane_filter(a, lambda, x);              % analysis: the residual
%       y = tolvane_iir(1, a, lambda, e);              % resynthesis
%       disp(max(abs(y - x)) / max(abs(x)))            % rounding level
%
%   Errors (identifier, when):
%     tolvane:notEnoughInputs      fewer than 4 inputs
%     tolvane:tooManyInputs        more than 5 inputs
%     tolvane:tooManyOutputs       more than two outputs asked for
%     tolvane:bNotRealDouble       B is not a real, full double array
%     tolvane:aNotRealDouble       A is not a real, full double array
%     tolvane:lambdaNotRealScalar  LAMBDA is not a real numeric scalar
%     tolvane:xNotRealDouble       X is not a real, full double array
%     tolvane:stateNotRealDouble   ZI is not a real, full double array
%     tolvane:bNotVector           B is a matrix
%     tolvane:aNotVector           A is a matrix
%     tolvane:aEmpty               A is empty
%     tolvane:xNotMatrix           X has more than two dimensions
%     tolvane:orderOutOfRange      B or A has more than 2^31 - 1 coefficients
%     tolvane:stateTooLarge        ZF and the call's work would take more bytes than the
%                                  platform can address, or more memory than this machine has
%     tolvane:stateTooShort        one channel: ZI is not [] and has fewer than N + 1 elements
%     tolvane:stateWrongSize       a matrix X: ZI is not [] and not (N + 1) x channels
%     tolvane:aFirstZero           A(1) is 0
%     tolvane:aNotCausal           G above is 0: the loop through A has no solution
%     tolvane:notBuilt             the compiled module is missing
%
%   This file holds the help text; the function itself is the compiled module beside it,
%   built by build_tolvane in the toolbox folder, or by pkg install for the Octave package.
%
%   See also TOLVANE, TOLVANE_FILTER, TOLVANE_LPC, TOLVANE_FREQZ, TOLVANE_UNWARP,
%   TOLVANE_ACORR, TOLVANE_PRONY, FILTER.

% Runs only when this file comes before the compiled module: the module is missing, or it was
% built into a folder later on the path.
function varargout = tolvane_iir(varargin)
if exist(fullfile(fileparts(mfilename('fullpath')), 'private', 'call_compiled.m'), 'file')
    [varargout{1:max(nargout, 1)}] = call_compiled('tolvane_iir', varargin{:});
else
    error('tolvane:notBuilt', ['tolvane_iir: the compiled module is not built or not on the ', ...
          'path; build it with build_tolvane, or install the Octave package again.']);
end
end
