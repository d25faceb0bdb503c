function text = class_of(v)
% What the caller passed, by its class alone, as the compiled functions name it in a class
% error: 'a char', 'an int16', 'a sparse complex double'.
bare = class_words(v);
text = [article_for(bare), ' ', bare];
end
