// MEX gateway of tolvane_lpc (being written).
#include "gateway.h"

void mexFunction(int, mxArray*[], int, const mxArray*[])
{
    stopWorkersAtExit();
    fail("tolvane:notBuilt", "tolvane_lpc is being written");
}
