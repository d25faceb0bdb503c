function article = article_for(phrase)
% 'a' or 'an' before phrase, by how its first word is said, as the compiled functions choose
% it, so that the m-code and the modules word a message alike: 'an int16', 'an 8 x 2',
% 'an 11 x 1', 'an unknown', but 'a uint8', 'a 110 x 3'.
article = 'a';
if isempty(phrase)
    return;
end
c = phrase(1);
if c >= '0' && c <= '9'
    % Digits read in groups of three: 8, 80 and 8000 start "eight", 11 and 18000 "eleven"
    % and "eighteen", but 110 and 1100 start "one".
    digits = numel(regexp(phrase, '^\d+', 'match', 'once'));
    eleven = mod(digits, 3) == 2 && c == '1' && any(phrase(2) == '18');
    if c == '8' || eleven
        article = 'an';
    end
elseif c == 'u' || c == 'U'
    % "un" is said "an" but for "uni" (a unit), and any other u "you" (a uint8).
    if numel(phrase) >= 2 && any(phrase(2) == 'nN') && ...
            ~(numel(phrase) >= 3 && any(phrase(3) == 'iI'))
        article = 'an';
    end
elseif any(c == 'aeioAEIO')
    article = 'an';
end
end
