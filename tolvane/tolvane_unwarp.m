%TOLVANE_UNWARP  The ordinary filter with the response of a warped one.
%   [BZ, AZ] = TOLVANE_UNWARP(B, A, LAMBDA) is the ordinary filter BZ(z)/AZ(z) whose response
%   is that of the warped filter B(D)/A(D) that TOLVANE_IIR(B, A, LAMBDA, X) runs, with
%   D(z) = (z^-1 - LAMBDA)/(1 - LAMBDA*z^-1): FILTER(BZ, AZ, X) is that filter's output, up
%   to the accuracy below. It is for FILTER, for hardware and for the tools that take an
%   ordinary filter; to run a warped filter of high order, TOLVANE_IIR is the exact way.
%
%   Numerator and denominator are multiplied by (1 - LAMBDA*z^-1)^N, with
%   N = MAX(NUMEL(B), NUMEL(A)) - 1 and the shorter of B and A padded with zeros:
%
%       BZ = sum over k = 0..N of B(k+1) * (z^-1 - LAMBDA)^k * (1 - LAMBDA*z^-1)^(N-k)
%
%   and AZ the same of A, the products formed by CONV; then both are divided by AZ(1), so
%   that AZ(1) = 1. AZ(1) before that is A(1) - A(2)*LAMBDA + A(3)*LAMBDA^2 - ..., the weight
%   A(D) gives the present sample: where it is 0 the warped filter has no causal solution,
%   and this is an error, as it is for TOLVANE_IIR. At LAMBDA = 0, BZ and AZ are B and A,
%   padded to N + 1 and divided by A(1).
%
%   Inputs.
%     B       real double vector of numerator coefficients of B(D); empty is B = 0.
%     A       real double vector of denominator coefficients of A(D), not empty, A(1)
%             nonzero.
%     LAMBDA  real numeric scalar, the coefficient of every all-pass section.
%   Outputs.
%     BZ, AZ  1 x (N+1) rows, the coefficients of z^0, z^-1, ..., z^-N; AZ(1) = 1.
%
%   Accuracy. The poles of a warped filter crowd towards z = 1 as LAMBDA grows (the pole at
%   z = d that A = POLY(d) makes at LAMBDA = 0 moves to z = (d + LAMBDA)/(1 + LAMBDA*d)),
%   where the coefficients of an ordinary filter of high order are very sensitive: the
%   rounding of BZ and AZ, and FILTER's own, move the poles. Measured (Octave 7.3, x86-64):
%   the largest error of FILTER(BZ, AZ, X) against TOLVANE_IIR(1, A, LAMBDA, X), X an
%   impulse, over 8000 samples, relative to the response's peak; A = POLY of conjugate pole
%   pairs, (e) at radius 0.9 with angles spread evenly, (r) at radii drawn from 0.5-0.9 and
%   angles from 0-pi, the worst of 20 draws. "unstable": a root of AZ lies outside the unit
%   circle, and the output grows without bound.
%
%       order  poles   LAMBDA = 0.57   LAMBDA = 0.76   LAMBDA = 0.85
%         8     (e)      2e-13           5e-11           2e-09
%         8     (r)      4e-10           2e-07           9e-06
%        16     (e)      1e-08           3e-05           unstable
%        16     (r)      1e-02           unstable        unstable
%        24     (e)      1e-05           unstable        unstable
%        24     (r)      unstable        unstable        unstable
%
%   Zeros of the same kind in B (B = POLY of pairs drawn as for (r)) change these figures
%   little. TOLVANE_IIR's own error, the DFT of its impulse response against TOLVANE_FREQZ,
%   is within 3e-15 of the peak for (e) at every order and LAMBDA of the table; for (r) it
%   is 2e-13 at order 8 and 1e-9 at order 24, where the response itself is that sensitive to
%   the rounding of A's coefficients (in the worst case, against the response evaluated in
%   60 digits: TOLVANE_FREQZ 3e-10, TOLVANE_IIR 1e-9).
%   Converted one second-order section at a time, TOLVANE_UNWARP(1, [1 -2*REAL(P) ABS(P)^2],
%   LAMBDA) for each pole pair P of A (from ROOTS(A)), run one after the other by FILTER, the
%   same filters stay within 3e-11 of TOLVANE_IIR for (e) and 1e-9 for (r) at order 24, at
%   every LAMBDA of the table (the second example).
%
%   Example: an order-8 warped filter as an ordinary one.
%       lambda = 0.57;
%       a = real(poly(0.9 * exp(1i * pi * [1 3 5 7 -1 -3 -5 -7] / 8)));  % 8 poles, radius 0.9
%       b = [1 0.5];
%       [bz, az] = tolvane_unwarp(b, a, lambda);
%       x = randn(4000, 1);
%       y = tolvane_iir(b, a, lambda, x);
%       disp(max(abs(filter(bz, az, x) - y)) / max(abs(y)))   % about 1e-12
%
%   Example: order 24 at lambda = 0.76, whole and one second-order section at a time.
%       lambda = 0.76;
%       poles = 0.9 * exp(1i * pi * (1:2:23) / 24);           % 12 pole pairs, radius 0.9
%       a = real(poly([poles, conj(poles)]));
%       x = [1; zeros(7999, 1)];
%       y = tolvane_iir(1, a, lambda, x);
%       [bz, az] = tolvane_unwarp(1, a, lambda);
%       disp(max(abs(roots(az))))                             % above 1: unstable
%       ys = x;
%       for k = 1:numel(poles)
%           [bk, ak] = tolvane_unwarp(1, [1, -2 * real(poles(k)), abs(poles(k))^2], lambda);
%           ys = filter(bk, ak, ys);
%       end
%       disp(max(abs(ys - y)) / max(abs(y)))                  % about 2e-12
%
%   Errors (identifier, when):
%     tolvane:notEnoughInputs      fewer than 3 inputs
%     tolvane:tooManyInputs        more than 3 inputs
%     tolvane:bNotRealDouble       B is not a real, full double array
%     tolvane:bNotVector           B is a matrix
%     tolvane:aNotRealDouble       A is not a real, full double array
%     tolvane:aEmpty               A is empty
%     tolvane:aNotVector           A is a matrix
%     tolvane:aFirstZero           A(1) is 0
%     tolvane:lambdaNotRealScalar  LAMBDA is not a real numeric scalar
%     tolvane:aNotCausal           AZ(1) is 0 before the division: no causal solution
%     tolvane:resultTooLarge       the powers of D(z) that BZ and AZ are summed from, (N+1)*(N+2)
%                                  doubles, would take more bytes than the platform can
%                                  address, or more memory than this machine has.
%                                  Where MEMORY does not say how much this machine has
%                                  (MATLAB outside Windows), the host's out-of-memory error
%                                  during the work turns into this one.
%   Each message names the argument, what it should be and what it got.
%
%   See also TOLVANE_IIR, TOLVANE_FREQZ, FILTER.

function [bz, az] = tolvane_unwarp(b, a, lambda, varargin)
usage = 'usage: [bz, az] = tolvane_unwarp(b, a, lambda)';
if nargin < 3
    error('tolvane:notEnoughInputs', ...
          'tolvane_unwarp: needs b, a and lambda, got %d input(s); %s', nargin, usage);
end
if nargin > 3
    error('tolvane:tooManyInputs', ...
          'tolvane_unwarp: takes 3 inputs (b, a, lambda), got %d; %s', nargin, usage);
end
require_coefficients('tolvane_unwarp', b, 'b', 1, 'numerator coefficients', usage);
require_coefficients('tolvane_unwarp', a, 'a', 2, 'denominator coefficients', usage);
if isempty(a)
    error('tolvane:aEmpty', ...
          ['tolvane_unwarp: a (input 2) must hold at least a(1), which scales the filter as ', ...
           'in filter(), not be %s; %s'], kind_of(a), usage);
end
if a(1) == 0
    error('tolvane:aFirstZero', ...
          'tolvane_unwarp: a(1) (input 2) must be nonzero, not 0, as in filter(): it scales the filter');
end
require_lambda('tolvane_unwarp', lambda, 3, usage);
order = max(numel(b), numel(a)) - 1;
% The powers of the section's numerator and denominator, 1 + 2 + ... + (order + 1) doubles
% each, and bz, az, b and a padded and one product, order + 1 doubles each.
what = sprintf('tolvane_unwarp: bz and az (outputs 1 and 2) of order %s (b and a, inputs 1 and 2)', ...
               number(order));
bytes = 8 * ((order + 1) * (order + 2) + 5 * (order + 1));
require_memory(what, 2 * order + 1, bytes);
try
    [bz, az] = convert(row_of(b), row_of(a), double(full(lambda)), order);
catch err
    rethrow_unless_memory(err, what, bytes);
end
% az(1) = a(1) - a(2)*lambda + a(3)*lambda^2 - ..., the weight A(D) gives the present sample.
gain = az(1);
if gain == 0
    error('tolvane:aNotCausal', ...
          ['tolvane_unwarp: a (input 2) with lambda %s makes A(D) weigh the present sample by ', ...
           'a(1) - a(2)*lambda + a(3)*lambda^2 - ... = 0, so az(1) would be 0: the warped ', ...
           'filter has no causal solution'], number(lambda));
end
bz = bz / gain;
az = az / gain;
end

% bz and az over the common denominator (1 - lambda z^-1)^order, before the division by az(1):
% each power D^k of the section is (z^-1 - lambda)^k (1 - lambda z^-1)^(order-k).
function [bz, az] = convert(b, a, lambda, order)
b = [b, zeros(1, order + 1 - numel(b))];
a = [a, zeros(1, order + 1 - numel(a))];
numerators = cell(1, order + 1);
denominators = cell(1, order + 1);
numerators{1} = 1;
denominators{1} = 1;
for k = 1:order
    numerators{k + 1} = conv(numerators{k}, [-lambda, 1]);
    denominators{k + 1} = conv(denominators{k}, [1, -lambda]);
end
bz = zeros(1, order + 1);
az = zeros(1, order + 1);
for k = 0:order
    term = conv(numerators{k + 1}, denominators{order - k + 1});
    bz = bz + b(k + 1) * term;
    az = az + a(k + 1) * term;
end
end
