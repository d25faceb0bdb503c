## Tests of tolvane_lpc in GNU Octave (being written).

%!assert (true)
