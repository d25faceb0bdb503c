function text = kind_of(v)
% What the caller passed, as a message names it: "a 1 x 1 cell array", "an 8 x 2 complex
% double array", "a 1 x 3 sparse logical array".
dims = sprintf('%d x ', size(v));
dims = dims(1:end - 3);
text = sprintf('%s %s %s array', article_for(dims), dims, class_words(v));
end
