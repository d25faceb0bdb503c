function require_double(caller, v, id, name, what, usage)
% Raises id, naming the function caller and the argument name ('b (input 1)'), unless v is a
% real, full double array; what is what v should be, such as 'double vector of numerator
% coefficients'. The compiled functions take samples, coefficients and states by the same
% rule, in the same words, so an argument is refused alike whichever function it goes to.
if isa(v, 'double') && isreal(v) && ~issparse(v)
    return;
end
conversion = conversion_for(v);
if ~isempty(conversion)
    conversion = [conversion, '; '];
end
error(id, '%s: %s must be a real, full %s, not %s array; %s%s', ...
      caller, name, what, class_of(v), conversion, usage);
end
