%TOLVANE_UNWARP  The ordinary filter with the response of a warped one.
%   (being written)

function [bz, az] = tolvane_unwarp(b, a, lambda) %#ok<INUSD,STOUT>
error('tolvane:notBuilt', 'tolvane_unwarp: not written yet');
end
