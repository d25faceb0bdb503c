%TOLVANE_LAMBDA  The lambda whose warping best fits the Bark or the ERB scale.
%   LAMBDA = TOLVANE_LAMBDA(FS) is the all-pass coefficient whose frequency warping best
%   fits the Bark scale at the sampling rate FS in Hz, by the bilinear fit of Smith and Abel
%   (1999):
%
%       LAMBDA = 1.0674 * sqrt((2/pi) * atan(0.06583 * FS/1000)) - 0.1916
%
%   LAMBDA = TOLVANE_LAMBDA(FS, SCALE) picks the scale: 'bark' (the default) or 'erb', in
%   any case; for the ERB scale
%
%       LAMBDA = 0.7446 * sqrt((2/pi) * atan(0.1418 * FS/1000)) + 0.03237
%
%   FS is any real, finite, positive numeric array; LAMBDA is a double array of its shape.
%   At 16 kHz the Bark fit gives about 0.576, at 44.1 kHz about 0.756.
%
%   Example: warped linear prediction on the Bark scale at 16 kHz.
%       fs = 16000;
%       lambda = tolvane_lambda(fs)                 % about 0.5756
%       lambdas = tolvane_lambda([8000 16000 44100 48000], 'ERB')
%
%   Errors (identifier, when):
%     tolvane:notEnoughInputs  no input
%     tolvane:tooManyInputs    more than 2 inputs
%     tolvane:fsNotPositive    FS is not a real, finite, positive numeric array
%     tolvane:scaleUnknown     SCALE is not 'bark' or 'erb'
%
%   See also TOLVANE, TOLVANE_FILTER.

function lambda = tolvane_lambda(varargin)
if nargin < 1
    error('tolvane:notEnoughInputs', ...
          'tolvane_lambda: needs the sampling rate fs; usage: lambda = tolvane_lambda(fs[, scale])');
end
if nargin > 2
    error('tolvane:tooManyInputs', ...
          'tolvane_lambda: takes at most 2 inputs (fs, scale), got %d; usage: lambda = tolvane_lambda(fs[, scale])', ...
          nargin);
end
fs = varargin{1};
if ~isnumeric(fs) || ~isreal(fs) || issparse(fs) || any(~isfinite(fs(:))) || any(fs(:) <= 0)
    error('tolvane:fsNotPositive', ...
          'tolvane_lambda: fs (input 1) must be a real, finite, positive numeric array of sampling rates in Hz');
end
scale = 'bark';
if nargin == 2
    scale = varargin{2};
end
if ~ischar(scale) && ~(isa(scale, 'string') && isscalar(scale))
    error('tolvane:scaleUnknown', 'tolvane_lambda: scale (input 2) must be ''bark'' or ''erb''');
end
khz = double(fs) / 1000;
switch lower(char(scale))
    case 'bark'
        lambda = 1.0674 * sqrt((2 / pi) * atan(0.06583 * khz)) - 0.1916;
    case 'erb'
        lambda = 0.7446 * sqrt((2 / pi) * atan(0.1418 * khz)) + 0.03237;
    otherwise
        error('tolvane:scaleUnknown', ...
              'tolvane_lambda: scale (input 2) must be ''bark'' or ''erb'', not ''%s''', char(scale));
end
end
