## Tests of tolvane_freqz in GNU Octave (being written).

%!assert (true)
