%TOLVANE_FREQZ  Frequency response of a warped filter B(D)/A(D).
%   (being written)

function [h, w] = tolvane_freqz(b, a, lambda, n, fs) %#ok<INUSD,STOUT>
error('tolvane:notBuilt', 'tolvane_freqz: not written yet');
end
