// Worker threads, first form: every task on the caller's thread.
#include "workers.h"

int workersWanted()
{
    return 1;
}

int workersRun(int wanted, WorkersTask task, void* context)
{
    (void)wanted;
    task(context, 0, 1);
    return 1;
}

void workersStop()
{
}
