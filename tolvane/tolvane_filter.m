%TOLVANE_FILTER  Warped FIR filter: a weighted sum of the taps of an all-pass cascade.
%   Y = TOLVANE_FILTER(B, LAMBDA, X) runs X through the cascade of NUMEL(B) - 1 first-order
%   all-pass sections that TOLVANE runs, from rest, and returns at every sample the weighted
%   sum of its taps,
%
%       Y(n) = B(1)*tap0(n) + B(2)*tap1(n) + ... + B(end)*tapN(n),
%
%   summed in that order, each product and each sum rounded once, where tapk(n) is the value
%   at tap k after sample n (tap0 is X itself). It gives the same bits as TAPS * B(:) summed in
%   that order over [~, TAPS] = TOLVANE(X, NUMEL(B) - 1, LAMBDA), without making TAPS.
%
%   [Y, STATE] = TOLVANE_FILTER(B, LAMBDA, X, STATE0) starts from STATE0 and returns the final
%   state, in the places of FILTER's ZI and ZF but not what they hold: the state is the
%   ORDER + 1 values at the taps, tap 0 (the last sample) included, where FILTER's ZI for the
%   same B has NUMEL(B) - 1 elements of its own form, and is refused (tolvane:stateTooShort,
%   or tolvane:stateWrongSize for a matrix X). For one channel the state is TOLVANE's own
%   1 x (ORDER+1) row, taken as TOLVANE takes it, so TOLVANE and TOLVANE_FILTER can be mixed
%   on one stream, block by block.
%
%   Inputs.
%     B       real double vector of ORDER + 1 coefficients. An empty B gives Y of zeros and an
%             empty state.
%     LAMBDA  real numeric scalar, the coefficient of every section.
%     X       real double vector (one channel; Y has its shape) or matrix (one channel a
%             column). An empty X gives an empty Y and STATE0 unchanged.
%     STATE0  for one channel, a real double array of at least ORDER + 1 elements, as TOLVANE
%             takes its state (the first ORDER + 1 are used; the shape does not matter); for
%             a matrix X, (ORDER + 1) x channels, column c the state of channel c; [] is rest.
%   STATE is a 1 x (ORDER+1) row for one channel, (ORDER+1) x channels for a matrix X.
%
%   Block by block, each call passing its STATE to the next, the results are those of one
%   call on the whole signal.
%
%   Example: a second of noise at 16 kHz in 10 ms blocks.
%       x = randn(16000, 1);
%       b = [1 -0.5 0.25];
%       lambda = 0.57;
%       blockLength = 160;
%       s = [];
%       y = zeros(size(x));                        % y keeps the shape of x
%       for first = 1:blockLength:numel(x)
%           last = min(first + blockLength - 1, numel(x));
%           [y(first:last), s] = tolvane_filter(b, lambda, x(first:last), s);
%       end
%       assert(isequal(y, tolvane_filter(b, lambda, x)))   % the same bits as one call
%
%   Threads. Big calls may run on several threads at once, with the same bits as on one.
%   The environment variable TOLVANE_THREADS, read at each call, sets how many: a positive
%   integer is the count, at most 8, so setenv('TOLVANE_THREADS', '1') turns threads off, as a
%   PARFOR worker, which shares the machine with the others, wants. Unset, empty or anything
%   else ('0', '-2', '3x', 'auto'), the count is the cores the process may run on (on Linux,
%   those its CPU affinity allows), at most 8: an invalid value is ignored, never an error.
%   A call takes only as many as its size pays for, at most 6: none below 64 sections (128
%   where the CPU has AVX-512). The threads are stopped when the module is cleared
%   (clear tolvane_filter, clear all, clear mex) and at the host's exit.
%
%   Errors (identifier, when):
%     tolvane:notEnoughInputs      fewer than 3 inputs
%     tolvane:tooManyInputs        more than 4 inputs
%     tolvane:tooManyOutputs       more than two outputs asked for
%     tolvane:bNotRealDouble       B is not a real, full double array
%     tolvane:bNotVector           B is a matrix
%     tolvane:orderOutOfRange      B has more than 2^31 - 1 coefficients
%     tolvane:lambdaNotRealScalar  LAMBDA is not a real numeric scalar
%     tolvane:xNotRealDouble       X is not a real, full double array
%     tolvane:xNotMatrix           X has more than two dimensions
%     tolvane:stateNotRealDouble   STATE0 is not a real, full double array
%     tolvane:stateTooShort        one channel: STATE0 is not [] and has fewer than ORDER + 1
%                                  elements
%     tolvane:stateWrongSize       a matrix X: STATE0 is not [] and not (ORDER + 1) x channels
%     tolvane:stateTooLarge        STATE and the call's work would take more bytes than the
%                                  platform can address, or more memory than this machine has
%     tolvane:notBuilt             the compiled module is missing
%
%   Example: the warped inverse filter of warped linear prediction, which whitens x.
%       x = filter(1, [1 -1.8 0.9], randn(16000, 1));   % noise with a resonance
%       lambda = 0.57;
%       a = tolvane_lpc(x, 12, lambda);         % the predictor, a(1) = 1
%       e = tolvane_filter(a, lambda, x);       % the residual, white on the warped axis
%       w = filter([1 -lambda], 1, e);          % and white on the ordinary one
%
%   This file holds the help text; the function itself is the compiled module beside it,
%   built by build_tolvane in the toolbox folder, or by pkg install for the Octave package.
%
%   See also TOLVANE, TOLVANE_IIR, TOLVANE_LPC, TOLVANE_ACORR, TOLVANE_FREQZ, TOLVANE_WARP,
%   FILTER.

% Runs only when this file comes before the compiled module: the module is missing, or it was
% built into a folder later on the path.
function varargout = tolvane_filter(varargin)
if exist(fullfile(fileparts(mfilename('fullpath')), 'private', 'call_compiled.m'), 'file')
    [varargout{1:max(nargout, 1)}] = call_compiled('tolvane_filter', varargin{:});
else
    error('tolvane:notBuilt', ['tolvane_filter: the compiled module is not built or not on the ', ...
          'path; build it with build_tolvane, or install the Octave package again.']);
end
end
