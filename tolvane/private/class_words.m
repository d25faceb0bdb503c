function text = class_words(v)
% v's class as a message names it, its attributes first: 'double', 'sparse logical',
% 'complex single', 'sparse complex double'.
attributes = '';
if issparse(v)
    attributes = 'sparse ';
end
if isnumeric(v) && ~isreal(v)
    attributes = [attributes, 'complex '];
end
text = [attributes, class(v)];
end
