function text = conversion_for(v)
% How to turn v into a real, full double, in words that work for its class: double() leaves
% a sparse array sparse and cannot read a cell. Empty where no conversion keeps what v means:
% complex values (the functions take real numbers only), a struct, a handle, an object.
if iscell(v)
    text = 'convert with cell2mat() or pass the array itself';
elseif ~(isnumeric(v) || islogical(v) || ischar(v)) || (isnumeric(v) && ~isreal(v))
    text = '';
elseif issparse(v) && isa(v, 'double')
    text = 'convert with full()';
elseif issparse(v)
    text = 'convert with double(full())';
else
    text = 'convert with double()';
end
end
