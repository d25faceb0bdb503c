// The stand-in host as a Windows program, MATLAB.EXE: loads the modules, finds their gateways
// and calls them, so the modules' imports resolve against this executable as against the real
// one, and unloads them at the end as a host does at its exit. Usage: MATLAB.EXE tolvane.dll
// tolvane_filter.dll tolvane_acorr.dll tolvane_iir.dll tolvane_lpc.dll (prints the cases)
#include "cases.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace {

struct Module {
    HMODULE handle = nullptr;
    mxhost::Gateway gateway = nullptr;
};

// The module at path and its gateway; a null gateway with the reason printed.
Module load(const char* path)
{
    Module m;
    m.handle = LoadLibraryA(path);
    if (m.handle == nullptr) {
        std::fprintf(stderr, "MATLAB.EXE: cannot load %s (error %lu)\n", path, GetLastError());
        return m;
    }
    FARPROC entry = GetProcAddress(m.handle, "mexFunction");
    if (entry == nullptr)
        std::fprintf(stderr, "MATLAB.EXE: %s has no mexFunction\n", path);
    m.gateway = reinterpret_cast<mxhost::Gateway>(reinterpret_cast<void*>(entry));
    return m;
}

// As a host unloads a module on clear or at its exit: the module's exit hook first, so that
// none of its threads runs when its code goes away, then FreeLibrary.
bool unload(const Module& m, const char* path)
{
    if (m.gateway != nullptr)
        mxhost::unload(m.gateway);
    if (m.handle != nullptr && !FreeLibrary(m.handle)) {
        std::fprintf(stderr, "MATLAB.EXE: cannot unload %s (error %lu)\n", path, GetLastError());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = 5;
    if (argc != count + 1) {
        std::fprintf(stderr, "usage: MATLAB.EXE tolvane.dll tolvane_filter.dll tolvane_acorr.dll "
                             "tolvane_iir.dll tolvane_lpc.dll\n");
        return 2;
    }
    const Module modules[count] = {load(argv[1]), load(argv[2]), load(argv[3]), load(argv[4]),
                                   load(argv[5])};
    const mxhost::Gateways gateways{modules[0].gateway, modules[1].gateway, modules[2].gateway,
                                    modules[3].gateway, modules[4].gateway};
    for (const Module& m : modules)
        if (m.gateway == nullptr)
            return 1;
    // Byte for byte the same output as the native build's: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    mxhost::runCases(gateways, stdout);
    std::fflush(stdout);
    bool unloaded = true;
    for (int k = 0; k < count; ++k)
        unloaded = unload(modules[k], argv[k + 1]) && unloaded;
    return unloaded ? 0 : 1;
}
