// Prints the fixed cases for the gateways linked into this program (the native build).
#include "cases.h"

extern "C" void tolvane_filter_gateway(int, mxArray*[], int, const mxArray*[]);
extern "C" void tolvane_acorr_gateway(int, mxArray*[], int, const mxArray*[]);
extern "C" void tolvane_iir_gateway(int, mxArray*[], int, const mxArray*[]);
extern "C" void tolvane_lpc_gateway(int, mxArray*[], int, const mxArray*[]);

int main()
{
    mxhost::runCases({mexFunction, tolvane_filter_gateway, tolvane_acorr_gateway, tolvane_iir_gateway,
                      tolvane_lpc_gateway},
                     stdout);
    return 0;
}
