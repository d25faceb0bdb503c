## Tests of tolvane_unwarp in GNU Octave (being written).

%!assert (true)
