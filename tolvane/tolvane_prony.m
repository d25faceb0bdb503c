%TOLVANE_PRONY  Warped pole-zero filter fitted to an impulse response by Prony's method.
%   [B, A] = TOLVANE_PRONY(H, NB, NA, LAMBDA) fits the warped filter B(D)/A(D), with
%   D(z) = (z^-1 - LAMBDA)/(1 - LAMBDA*z^-1), NUMEL(B) = NB + 1 and A(1) = 1, to the impulse
%   response H, so that TOLVANE_IIR(B, A, LAMBDA, [1; zeros(numel(H) - 1, 1)]) approximates
%   H. On the warped axis the fit spends its poles as the warping spreads the frequencies:
%   for 0 < LAMBDA < 1 more of them low, where an ordinary fit (LAMBDA = 0) of the same order
%   has too few to follow a response drawn on a logarithmic frequency axis. TOLVANE_LAMBDA
%   gives the LAMBDA of the Bark scale; TOLVANE_FREQZ the fit's response.
%
%   The fit is Prony's method on the warped sequence of H, the coefficients C of
%   C(1) + C(2)*D + C(3)*D^2 + ... = H(1) + H(2)*z^-1 + ... (TOLVANE_WARP), so that the
%   impulse response of B(D)/A(D) in D is the ordinary one of B(z)/A(z) fitted to C:
%     - A is the least-squares linear predictor of the samples after NB + 1: A(2:end)
%       minimises the sum over n = NB+2 .. N of (C(n) + A(2)*C(n-1) + ... + A(NA+1)*C(n-NA))^2,
%       with C(k) = 0 for k < 1, solved by a QR factorisation, a block of rows at a time;
%     - B is the first NB + 1 samples of FILTER(A, 1, C): where H came from such a filter,
%       they are its B exactly.
%   At LAMBDA = 0, C is H itself, with no padding: Prony's method on H, the least-squares
%   problem of MATLAB's PRONY(H, NB, NA).
%
%   The warped sequence is infinite, and the fit takes enough of it that the rest is below
%   rounding. Its length N: with L = NUMEL(H) and T = CEIL(L*(1 + |LAMBDA|)/(1 - |LAMBDA|)),
%   the latest that the last sample of H arrives in C at any frequency, N grows in steps of
%   S = MAX(CEIL(T/8), 32) samples, from the least multiple of S at or above T, until the last
%   step's S samples hold at most EPS^2 of the energy of all N. It stops after 128 steps
%   (and fits what it has), twice what the slowest sequences took: an H of 2 samples, whose
%   warped sequence decays as |LAMBDA|^n, took up to 65 steps, for |LAMBDA| from 0.99 to
%   0.9999. Measured, N is T to 1.25*T for an H of a thousand samples or more, up to 1.8*T
%   for 64, 3.8*T for 8. C is TOLVANE_WARP(H, LAMBDA, N), made step by step with
%   TOLVANE_FILTER's state (the same bits). It costs L*N multiplications and additions in
%   TOLVANE_FILTER and about N*NA^2 in the fit: for the example's 4096 samples at 48 kHz
%   (LAMBDA = 0.766, N = 38650) at order 20, 0.05 s.
%
%   Stability. Prony's method does not promise a stable A: the least-squares predictor can
%   have roots outside the unit circle, and B(D)/A(D) then grows without bound in
%   TOLVANE_IIR. The poles of the warped filter in z are (s + LAMBDA)/(1 + LAMBDA*s) for the
%   roots s = ROOTS(A), and for |LAMBDA| < 1 this map takes the unit disk onto itself, so the
%   warped filter is stable exactly when A is, read as an ordinary denominator:
%
%       stable = all(abs(roots(a)) < 1)
%
%   (the poles at z = LAMBDA that a B longer than A brings are inside). An unstable fit can
%   be fitted again at another order, or its outside roots reflected into the circle
%   (s -> 1/conj(s)), which keeps the shape of |A| on the circle but not the fit's phase.
%
%   Measured (Octave 7.3, x86-64): ten loudspeaker-like responses as in the example, each
%   the sum of 16 to 28 resonances (FS 44.1 or 48 kHz; 30-60 Hz to 12-18 kHz, spaced evenly
%   in log frequency; Q and gains drawn from 4-12 and 0.5-1.5), 4096 samples, fitted at
%   NB = NA = 20. The error is the rms over 300 log-spaced frequencies from 50 Hz to 20 kHz
%   of the fit's magnitude in dB against that of H. Warped (LAMBDA = TOLVANE_LAMBDA(FS)):
%   1.7 to 3.7 dB rms; ordinary (LAMBDA = 0): 2.2 to 4.1 dB, worse than the warped fit on
%   every one of the ten. All twenty fits were stable: roots up to 0.988 from the origin for
%   the ordinary fits, 0.968 for the warped. Cutting C short changed little here, since
%   these responses' warped sequences hold nearly all their energy early: cut at 256 samples
%   the warped fits were within 0.03 dB of the whole sequence's (within 0.06 dB for four
%   responses of 16384 samples whose resonances all start at the same amplitude).
%
%   Inputs.
%     H       real double vector, the impulse response, at least NB + NA + 1 samples, finite.
%     NB, NA  nonnegative integer scalars, the orders of B and A.
%     LAMBDA  real numeric scalar, |LAMBDA| < 1, the coefficient of every all-pass section.
%   Outputs.
%     B       1 x (NB+1) row, the numerator coefficients of B(D).
%     A       1 x (NA+1) row, the denominator coefficients of A(D), A(1) = 1.
%   An H of zeros gives B of zeros and A = [1 0 ... 0]. Where the least-squares problem is
%   singular to working precision, as it can be at LAMBDA = 0 for poles of a high order
%   crowded near z = 1, the host warns that the matrix is singular, and A is not to be
%   trusted: take a lower NA, or warp.
%
%   Example: a loudspeaker-like response, 24 resonances from 45 Hz to 15 kHz, fitted at
%   order 20 on the warped axis and on the ordinary one (about 2.6 and 4.2 dB rms).
%       fs = 48000;
%       n = 4096;
%       f0 = logspace(log10(45), log10(15000), 24);        % the resonances, Q 4 to 12
%       q = 8 + 4 * sin(1:24);
%       g = 1 + 0.5 * cos(2.3 * (1:24));
%       h = zeros(n, 1);
%       for k = 1:24
%           r = exp(-pi * f0(k) / (q(k) * fs));
%           a2 = [1, -2 * r * cos(2 * pi * f0(k) / fs), r^2];
%           h = h + g(k) * filter((1 - r^2) / 2 * [1 0 -1], a2, [1; zeros(n - 1, 1)]);
%       end
%       f = logspace(log10(50), log10(20000), 300)';     % 300 frequencies, 50 Hz - 20 kHz
%       z = exp(-2i * pi * f / fs);                       % z^-1 on the unit circle
%       target = 20 * log10(abs(z .^ (0:n - 1) * h));
%       for lambda = [tolvane_lambda(fs), 0]              % warped (0.766), then ordinary
%           [b, a] = tolvane_prony(h, 20, 20, lambda);
%           d = (z - lambda) ./ (1 - lambda * z);         % D on the unit circle
%           fit = 20 * log10(abs(polyval(fliplr(b), d) ./ polyval(fliplr(a), d)));
%           fprintf('lambda %.3f: %.2f dB rms, stable %d\n', lambda, ...
%                   sqrt(mean((fit - target) .^ 2)), all(abs(roots(a)) < 1));
%       end
%
%   Errors (identifier, when):
%     tolvane:notEnoughInputs      fewer than 4 inputs
%     tolvane:tooManyInputs        more than 4 inputs
%     tolvane:hNotRealDouble       H is not a real, full double array
%     tolvane:hNotVector           H is a matrix
%     tolvane:hEmpty               H is empty
%     tolvane:hNotFinite           H holds NaN or Inf
%     tolvane:nbNotNonnegativeInteger  NB is not a nonnegative integer scalar
%     tolvane:naNotNonnegativeInteger  NA is not a nonnegative integer scalar
%     tolvane:lambdaNotRealScalar  LAMBDA is not a real numeric scalar
%     tolvane:lambdaOutOfRange     |LAMBDA| is not below 1
%     tolvane:hTooShort            H has fewer than NB + NA + 1 samples
%     tolvane:resultTooLarge       the warped sequence would take more memory than the machine has
%   and TOLVANE_FILTER's errors, such as tolvane:notBuilt when its module is missing.
%
%   See also TOLVANE_WARP, TOLVANE_IIR, TOLVANE_FREQZ, TOLVANE_LAMBDA, TOLVANE_UNWARP.

function [b, a] = tolvane_prony(h, nb, na, lambda, varargin)
usage = 'usage: [b, a] = tolvane_prony(h, nb, na, lambda)';
if nargin < 4
    error('tolvane:notEnoughInputs', ...
          'tolvane_prony: needs h, nb, na and lambda, got %d input(s); %s', nargin, usage);
end
if nargin > 4
    error('tolvane:tooManyInputs', ...
          'tolvane_prony: takes 4 inputs (h, nb, na, lambda), got %d; %s', nargin, usage);
end
require_double('tolvane_prony', h, 'tolvane:hNotRealDouble', 'h (input 1)', 'double vector', ...
               usage);
if isempty(h)
    error('tolvane:hEmpty', ...
          'tolvane_prony: h (input 1) must hold at least nb + na + 1 samples, not none; %s', ...
          usage);
end
if ~isvector(h)
    error('tolvane:hNotVector', ...
          'tolvane_prony: h (input 1) must be a vector, one impulse response, not %s; %s', ...
          describe(h), usage);
end
h = h(:);
if ~all(isfinite(h))
    error('tolvane:hNotFinite', ...
          'tolvane_prony: h (input 1) must be finite, but h(%d) is %g', ...
          find(~isfinite(h), 1), h(find(~isfinite(h), 1)));
end
nb = order(nb, 'nb', 2, usage);
na = order(na, 'na', 3, usage);
require_lambda('tolvane_prony', lambda, 4, usage);
lambda = double(full(lambda));
if ~(abs(lambda) < 1)
    error('tolvane:lambdaOutOfRange', ...
          ['tolvane_prony: lambda (input 4) must lie strictly between -1 and 1, where the ', ...
           'warped sequence of h decays, not %s'], describe(lambda));
end
if numel(h) < nb + na + 1
    error('tolvane:hTooShort', ...
          ['tolvane_prony: h (input 1) must hold at least nb + na + 1 = %d samples, for as ', ...
           'many equations as a has unknowns; it holds %d'], nb + na + 1, numel(h));
end

c = warped(h, lambda);
a = [1, zeros(1, na)];
if any(c) && na > 0
    a(2:end) = predictor(c, nb, na);
end
b = filter(a, 1, c(1:nb + 1)).';
end

% The warped sequence of h, long enough that what it leaves out holds less than eps^2 of its
% energy; h itself at lambda = 0.
function c = warped(h, lambda)
if lambda == 0
    c = h;
    return;
end
% D^m, the warped image of h's sample m, spreads its energy over m(1 - |lambda|)/(1 + |lambda|)
% to m(1 + |lambda|)/(1 - |lambda|) samples, by frequency: after that every sample has arrived.
arrived = ceil(numel(h) * (1 + abs(lambda)) / (1 - abs(lambda)));
step = max(ceil(arrived / 8), 32);
n = step * ceil(arrived / step);
% At most 128 steps more, each block kept until they are joined.
most = n + 128 * step;
require_memory('tolvane_prony: the warped sequence of h', most, 2 * 8 * most);
[c, state] = tolvane_filter(h, -lambda, [1; zeros(n - 1, 1)]);
energy = sum(c .^ 2);
last = sum(c(n - step + 1:n) .^ 2);
steps = 0;
% The blocks carry tolvane_filter's state: the bits of one call on the whole length.
blocks = {c};
while last > eps^2 * energy && steps < 128
    [more, state] = tolvane_filter(h, -lambda, zeros(step, 1), state);
    last = sum(more .^ 2);
    energy = energy + last;
    steps = steps + 1;
    blocks{end + 1} = more;
end
c = vertcat(blocks{:});
end

% a(2:end) of the least-squares predictor of c(n) from c(n-1), ..., c(n-na), n = nb+2 ..
% numel(c), c zero before its start: the rows of [lags, c(n)] are reduced by QR a block at a
% time, so that the work takes na^2 doubles of memory and not numel(c)*na.
function coefficients = predictor(c, nb, na)
padded = [zeros(na, 1); c];
R = zeros(0, na + 1);
rowsAtOnce = max(4096, 4 * na);
for first = nb + 2:rowsAtOnce:numel(c)
    rows = (first:min(first + rowsAtOnce - 1, numel(c))).';
    index = rows + na - [1:na, 0];           % lags 1..na, then the sample itself
    block = reshape(padded(index), size(index));
    [~, R] = qr([R; block], 0);
end
coefficients = -(R(1:na, 1:na) \ R(1:na, na + 1)).';
end

% An order as a double, after checking it is a nonnegative integer scalar.
function v = order(v, name, position, usage)
if ~isnumeric(v) || ~isreal(v) || ~isscalar(v) || ~isfinite(v) || v < 0 || v ~= fix(v)
    error(['tolvane:', name, 'NotNonnegativeInteger'], ...
          'tolvane_prony: %s (input %d) must be a nonnegative integer scalar, not %s; %s', ...
          name, position, describe(v), usage);
end
v = double(full(v));
end
