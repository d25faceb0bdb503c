function c = row_of(c)
% The coefficients of a checked vector as a row.
c = reshape(c, 1, []);
end
