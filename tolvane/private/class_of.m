function text = class_of(v)
% What the caller passed, by its class alone, as the compiled functions name it in a class
% error: 'a char', 'an int16', 'a sparse complex double'.
attributes = '';
if issparse(v)
    attributes = 'sparse ';
end
if isnumeric(v) && ~isreal(v)
    attributes = [attributes, 'complex '];
end
bare = [attributes, class(v)];
text = [article_for(bare), ' ', bare];
end
