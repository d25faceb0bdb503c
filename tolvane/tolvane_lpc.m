%TOLVANE_LPC  Warped linear prediction by the autocorrelation method.
%   (being written)

% Runs only when this file comes before the compiled module: the module is missing, or it was
% built into a folder later on the path.
function varargout = tolvane_lpc(varargin)
if exist(fullfile(fileparts(mfilename('fullpath')), 'private', 'call_compiled.m'), 'file')
    [varargout{1:max(nargout, 1)}] = call_compiled('tolvane_lpc', varargin{:});
else
    error('tolvane:notBuilt', ['tolvane_lpc: the compiled module is not built or not on the ', ...
          'path; build it with build_tolvane, or install the Octave package again.']);
end
end
