// Worker threads for the kernel's big calls: how many the process may run, and a way to run
// one task on several threads at once; workersStop and the hosts' cap are in the public
// header. Knows no host: the host's thread is the one that calls in, and a task
// never calls back into the host.
#ifndef TOLVANE_WORKERS_H
#define TOLVANE_WORKERS_H

#include "tolvane/threads.h"

// The threads a big call may use where the host sets no cap: the cores the process may run
// on, from 1 to 8.
int workersAvailable();

// The task a call runs on several threads: task(context, thread, threads) with thread in
// 0..threads), all of them running at the same time, so tasks may wait for one another.
using WorkersTask = void (*)(void* context, int thread, int threads);

// Runs task on k threads at once, k the largest count up to `wanted` that can be had (1 where
// no worker starts), thread 0 on the caller's; returns k once every task has returned.
// Never throws. Pre: wanted >= 1; task does not throw.
int workersRun(int wanted, WorkersTask task, void* context);

#endif
