function require_coefficients(caller, c, name, position, what, usage)
% Raises tolvane:bNotRealDouble or tolvane:bNotVector (a, for a), naming the function caller,
% unless c is a real, full double vector of coefficients (what says which, such as 'numerator
% coefficients'): a row, a column or an empty array of two dimensions, as the compiled
% functions take b and a.
require_double(caller, c, ['tolvane:', name, 'NotRealDouble'], ...
               sprintf('%s (input %d)', name, position), ['double vector of ', what], usage);
if ndims(c) > 2 || (size(c, 1) > 1 && size(c, 2) > 1)
    error(['tolvane:', name, 'NotVector'], ...
          '%s: %s (input %d) must be a vector of coefficients, not %s; %s', ...
          caller, name, position, kind_of(c), usage);
end
end
