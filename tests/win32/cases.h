// A fixed list of calls of tolvane and its companions whose results are printed bit for bit, so that two builds of
// the module (native and 32-bit Windows) can be compared line by line.
#ifndef TOLVANE_HOST_CASES_H
#define TOLVANE_HOST_CASES_H

#include "mxhost.h"

#include <cstdio>

namespace mxhost {

// The five functions' gateways, however the caller found them.
struct Gateways {
    Gateway tolvane;
    Gateway filter;
    Gateway acorr;
    Gateway iir;
    Gateway lpc;
};

// Runs every case through the gateways and prints one line each to out; returns the case count.
int runCases(const Gateways& gateways, std::FILE* out);

}  // namespace mxhost

#endif
