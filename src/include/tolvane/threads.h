// The kernel's worker threads, as a host sees them. The kernel starts them itself, on the
// first call big enough to pay for them, and keeps them for the next; a host only has to stop
// them before it unloads the code they run, and may cap how many a call takes.
#ifndef TOLVANE_THREADS_H
#define TOLVANE_THREADS_H

// What a host asks of a kernel call besides its operands, filled by the host's binding for
// each call: threads, the most threads the call may take (1 keeps it on the caller's thread),
// or 0 for as many as the process may run on, at most 8. The results are the same bits
// whatever it holds.
struct KernelOptions {
    int threads = 0;
};

// The cap a setting's text asks for, as hosts read TOLVANE_THREADS: a decimal positive
// integer, spaces around it and a leading '+' allowed, at most 8; 0 (no cap) for null and
// anything else (empty, zero, negative, a fraction, trailing letters).
int threadsSetting(const char* text);

// Stops and joins every worker thread; the next big call starts them again. For the host's
// unload hook (mexAtExit, a Python module's atexit), so that no thread outlives the module.
// Never throws. Pre: no kernel call is in progress on any thread.
void workersStop();

#endif
