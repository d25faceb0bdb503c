%TOLVANE_FREQZ  Frequency response of a warped filter B(D)/A(D).
%   [H, W] = TOLVANE_FREQZ(B, A, LAMBDA) is the frequency response of the warped filter that
%   TOLVANE_IIR(B, A, LAMBDA, X) runs, B(D)/A(D) with D(z) = (z^-1 - LAMBDA)/(1 - LAMBDA*z^-1),
%   at 512 frequencies spread evenly over the upper half of the unit circle,
%   W = PI*(0:511)'/512 in radians a sample, as FREQZ(B, A) gives them. H and W are columns.
%   At LAMBDA = 0 it is FREQZ(B, A); with A = 1 it is the response of TOLVANE_FILTER(B, ...).
%
%   [H, W] = TOLVANE_FREQZ(B, A, LAMBDA, N) takes N frequencies, W = PI*(0:N-1)'/N.
%   [H, W] = TOLVANE_FREQZ(B, A, LAMBDA, N, FS) gives W in Hz for the sampling rate FS,
%   W = FS/2*(0:N-1)'/N; N = [] is the default 512.
%   TOLVANE_FREQZ(...) with no output plots the response in the current figure as FREQZ
%   does: the magnitude in dB above, the unwrapped phase in degrees below.
%
%   The response is evaluated as it is defined, with no filter run and no conversion to an
%   ordinary filter: D on the unit circle is the pure phase
%
%       D(e^jw) = exp(-j*(w + 2*atan2(LAMBDA*sin(w), (1 - LAMBDA) + 2*LAMBDA*sin(w/2)^2)))
%
%   (the denominator is 1 - LAMBDA*cos(w), written so that it loses no digits near w = 0 for
%   LAMBDA near 1), so |D| = 1 to rounding; at |LAMBDA| = 1, D is -LAMBDA at every frequency.
%   B(D) and A(D) are then evaluated in D by Horner's rule, which is backward stable: H is,
%   at a D off by rounding, the exact response of a B and an A whose coefficients are each
%   off by a few N*eps of their size, N the order, for B and A of any lengths and any
%   LAMBDA. For poles spread apart that is rounding level; where the poles of a high order
%   crowd together, the response itself is that sensitive to the coefficients (clustered
%   all-pole filters of order 24 at LAMBDA = 0.85: H 3e-10 of the peak off the response
%   evaluated in 60 digits, TOLVANE_IIR 1e-9). TOLVANE_UNWARP's ordinary filter has the same
%   response in exact arithmetic, but loses accuracy much faster as the order and |LAMBDA|
%   grow: its help has the figures. For |LAMBDA| > 1, H is still B(D)/A(D) on the unit
%   circle, though the filter TOLVANE_IIR runs is then unstable.
%
%   The envelope of warped linear prediction. [A, G] = TOLVANE_LPC(X, P, LAMBDA) fits the
%   all-pole model G / |A(e^jv)|^2 to the spectrum of X on the warped axis v, where D is
%   e^-jv. On the ordinary axis w that model carries the warping's Jacobian dv/dw =
%   (1 - LAMBDA^2) / |1 - LAMBDA*e^-jw|^2 too, so the envelope, X's power spectrum as the model
%   has it, is
%
%       G * (1 - LAMBDA^2) / |1 - LAMBDA*e^-jw|^2 / |A(D(e^jw))|^2,
%
%   and since 1 + LAMBDA*D = (1 - LAMBDA^2) / (1 - LAMBDA*z^-1), that is |H|^2 for the
%   numerator SQRT(G / (1 - LAMBDA^2)) * [1 LAMBDA]:
%
%       [h, f] = tolvane_freqz(sqrt(g / (1 - lambda^2)) * [1 lambda], a, lambda, n, fs);
%       envelope = abs(h).^2;
%
%   It averages over the band to the frame's power, the first of the sums of TOLVANE_ACORR
%   divided by the frame's length, and white noise gets a flat one at its variance (the
%   second example). G / |A(D)|^2 alone, the response of SQRT(G) / A(D), is that envelope
%   divided by the Jacobian: low by 10*log10((1 + LAMBDA) / (1 - LAMBDA)) dB at w = 0 and
%   high by as much at w = pi, 6 dB at LAMBDA = 0.6. At LAMBDA = 0 both are the ordinary
%   envelope G / |A(e^jw)|^2. It holds for |LAMBDA| < 1: at 1 and -1, D is a constant and
%   maps no frequency to another.
%
%   Inputs.
%     B       real double vector of numerator coefficients, B(1) + B(2)*D + B(3)*D^2 + ...
%             Empty is B = 0: H is zeros.
%     A       real double vector of denominator coefficients, not empty, A(1) nonzero, as
%             TOLVANE_IIR takes it. Where A(D) is 0 on the unit circle, H is Inf or NaN.
%     LAMBDA  real numeric scalar, the coefficient of every all-pass section.
%     N       positive integer, the number of frequencies; [] is 512.
%     FS      positive finite scalar, the sampling rate in Hz.
%   Outputs.
%     H       N x 1 complex column, B(D(e^jW))/A(D(e^jW)).
%     W       N x 1 column of frequencies: radians a sample, or Hz with FS.
%
%   Example: a resonance placed on the Bark scale at 16 kHz, and where it lands in Hz.
%       fs = 16000;
%       lambda = tolvane_lambda(fs);                       % about 0.576
%       a = real(poly(0.95 * exp(1i * pi * [0.25 -0.25])));  % a peak at pi/4, warped
%       [h, f] = tolvane_freqz(1, a, lambda, 4096, fs);
%       [~, k] = max(abs(h));
%       disp(f(k))                                         % about 565 Hz, not 2000 Hz
%       [h0, f0] = tolvane_freqz(1, a, 0, 4096, fs);       % the same filter unwarped
%       [~, k0] = max(abs(h0));
%       disp(f0(k0))                                       % about 2000 Hz
%
%   Example: the envelope of warped linear prediction of white noise is flat, at its variance.
%       x = randn(2^16, 1);
%       lambda = 0.6;
%       [a, g] = tolvane_lpc(x, 12, lambda);
%       h = tolvane_freqz(sqrt(g / (1 - lambda^2)) * [1 lambda], a, lambda);
%       disp(10 * log10([min(abs(h).^2), max(abs(h).^2)] / var(x)))   % a few tenths of a dB
%       h = tolvane_freqz(sqrt(g), a, lambda);                        % without the Jacobian:
%       disp(10 * log10(abs(h([1 end])).^2 / var(x)))                 % about -6 and +6 dB
%
%   Errors (identifier, when):
%     tolvane:notEnoughInputs      fewer than 3 inputs
%     tolvane:tooManyInputs        more than 5 inputs
%     tolvane:bNotRealDouble       B is not a real, full double array
%     tolvane:bNotVector           B is a matrix
%     tolvane:aNotRealDouble       A is not a real, full double array
%     tolvane:aEmpty               A is empty
%     tolvane:aNotVector           A is a matrix
%     tolvane:aFirstZero           A(1) is 0
%     tolvane:lambdaNotRealScalar  LAMBDA is not a real numeric scalar
%     tolvane:nNotPositiveInteger  N is not [] or a positive integer scalar
%     tolvane:fsNotPositive        FS is not a real, finite, positive numeric scalar
%     tolvane:resultTooLarge       H, W and the call's work would take more bytes than the
%                                  platform can address, or more memory than this machine has.
%                                  Where MEMORY does not say how much this machine has
%                                  (MATLAB outside Windows), the host's out-of-memory error
%                                  during the work turns into this one.
%   Each message names the argument, what it should be and what it got.
%
%   See also TOLVANE_LPC, TOLVANE_IIR, TOLVANE_UNWARP, TOLVANE_FILTER, TOLVANE_LAMBDA,
%   TOLVANE_PRONY, FREQZ.

function [h, w] = tolvane_freqz(b, a, lambda, varargin)
usage = 'usage: [h, w] = tolvane_freqz(b, a, lambda[, n[, fs]])';
if nargin < 3
    error('tolvane:notEnoughInputs', ...
          'tolvane_freqz: needs b, a and lambda, got %d input(s); %s', nargin, usage);
end
if nargin > 5
    error('tolvane:tooManyInputs', ...
          'tolvane_freqz: takes at most 5 inputs (b, a, lambda, n, fs), got %d; %s', ...
          nargin, usage);
end
require_coefficients('tolvane_freqz', b, 'b', 1, 'numerator coefficients', usage);
require_coefficients('tolvane_freqz', a, 'a', 2, 'denominator coefficients', usage);
if isempty(a)
    error('tolvane:aEmpty', ...
          ['tolvane_freqz: a (input 2) must hold at least a(1), which scales the filter as ', ...
           'in filter(), not be %s; use 1 for a warped FIR filter; %s'], kind_of(a), usage);
end
if a(1) == 0
    error('tolvane:aFirstZero', ...
          'tolvane_freqz: a(1) (input 2) must be nonzero, not 0, as in filter(): it scales the filter');
end
require_lambda('tolvane_freqz', lambda, 3, usage);
n = [];
if nargin >= 4
    n = varargin{1};
end
if isempty(n)
    n = 512;
elseif ~isnumeric(n) || ~isreal(n) || ~isscalar(n)
    error('tolvane:nNotPositiveInteger', ...
          'tolvane_freqz: n (input 4) must be a positive integer scalar, or [] for 512, not %s; %s', ...
          kind_of(n), usage);
elseif ~isfinite(n) || n < 1 || n ~= fix(n)
    error('tolvane:nNotPositiveInteger', ...
          'tolvane_freqz: n (input 4) must be a positive integer scalar, or [] for 512, not %s; %s', ...
          number(n), usage);
end
n = double(full(n));
hz = nargin == 5;
fs = [];
if hz
    fs = varargin{2};
    if ~isnumeric(fs) || ~isreal(fs) || ~isscalar(fs)
        error('tolvane:fsNotPositive', ...
              ['tolvane_freqz: fs (input 5) must be a real, finite, positive scalar, the ', ...
               'sampling rate in Hz, not %s; %s'], kind_of(fs), usage);
    end
    if ~isfinite(fs) || fs <= 0
        error('tolvane:fsNotPositive', ...
              ['tolvane_freqz: fs (input 5) must be a real, finite, positive scalar, the ', ...
               'sampling rate in Hz, not %s; %s'], number(fs), usage);
    end
    fs = double(full(fs));
end
% h and w take a complex and a real double a frequency, and the work beside them at most
% two reals and two complex doubles more: 80 bytes.
what = sprintf('tolvane_freqz: h and w (outputs 1 and 2) at n = %s frequencies (input 4)', ...
               number(n));
require_memory(what, n, 80 * n);
try
    [response, frequency] = respond(row_of(b), row_of(a), double(full(lambda)), n, fs);
catch err
    rethrow_unless_memory(err, what, 80 * n);
end

if nargout == 0
    draw(response, frequency, hz);
else
    h = response;
    w = frequency;
end
end

% B(D)/A(D) at the n frequencies pi*(0:n-1)'/n, and those frequencies: in radians a sample,
% or in Hz for the sampling rate fs unless it is [].
function [response, frequency] = respond(b, a, lambda, n, fs)
omega = pi * (0:n-1)' / n;
d = section(lambda, omega);
response = horner(b, d) ./ horner(a, d);
if isempty(fs)
    frequency = omega;
else
    frequency = fs / 2 * (0:n-1)' / n;
end
end

% The section D at the frequencies omega of the unit circle, a column.
function d = section(lambda, omega)
% D on the unit circle is exp(-jw) * conj(p)/p, p = 1 - lambda*exp(-jw): a pure phase, minus
% w and twice the angle of p, whose real part is q and imaginary part lambda*sin(w).
if abs(lambda) == 1
    d = repmat(complex(-lambda), numel(omega), 1);   % each section is the constant -lambda
else
    s = sin(omega / 2);
    q = (1 - lambda) + 2 * lambda * (s .* s);  % 1 - lambda*cos(w), no cancellation near w = 0
    d = exp(-1i * (omega + 2 * atan2(lambda * sin(omega), q)));
end
end

% c(1) + c(2)*d + c(3)*d.^2 + ... by Horner's rule; 0 for no coefficients.
function p = horner(c, d)
p = zeros(size(d));
for k = numel(c):-1:1
    p = p .* d + c(k);
end
end

% The plot of FREQZ: magnitude in dB above, unwrapped phase in degrees below.
function draw(h, w, hz)
if hz
    x = w;
    label = 'Frequency (Hz)';
else
    x = w / pi;
    label = 'Normalized frequency (\times\pi rad/sample)';
end
subplot(2, 1, 2);
plot(x, unwrap(angle(h)) * 180 / pi);
grid on;
xlabel(label);
ylabel('Phase (degrees)');
subplot(2, 1, 1);
plot(x, 20 * log10(abs(h)));
grid on;
xlabel(label);
ylabel('Magnitude (dB)');
end
