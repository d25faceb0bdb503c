// The stand-in host seen from a test or driver: make arrays, call a module, read results.
// Every array is the host's own; a module only borrows them during a call.
#ifndef TOLVANE_MXHOST_H
#define TOLVANE_MXHOST_H

#include "mex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mxhost {

using Gateway = void (*)(int, mxArray*[], int, const mxArray*[]);

// New array of the given class and dimensions, zero-filled; data blocks are exactly
// numel * element size bytes (none when empty), so a read past the end is a heap overflow.
mxArray* makeArray(mxClassID classId, const std::vector<std::size_t>& dims, bool complex = false,
                   bool sparse = false);
// New real (or complex, with imag given) double matrix holding values in storage order.
mxArray* makeDouble(std::size_t rows, std::size_t columns, const std::vector<double>& values,
                    const std::vector<double>& imag = {});
// New real sparse double matrix with the nonzeros of values (dense, storage order); a zero
// element is not stored, so an all-zero matrix holds no data at all.
mxArray* makeSparse(std::size_t rows, std::size_t columns, const std::vector<double>& values);
// Releases an array made by the host or returned from a call.
void destroy(mxArray* array);
// Releases every array still alive.
void destroyAll();
std::size_t liveArrays();

// Raw bytes of the real and imaginary data and of a sparse array's indices, for checking that
// a call left an input alone.
std::vector<unsigned char> bytes(const mxArray* array);
std::vector<double> doubles(const mxArray* array);
std::vector<std::size_t> dims(const mxArray* array);
mxClassID classOf(const mxArray* array);
// The real data block, of any class, for filling an array made with makeArray.
void* data(mxArray* array);
// Element k of a numeric, logical or char array as a double, as mxGetScalar reads element 0.
double valueAt(const mxArray* array, std::size_t k);
// Sets element k to the low bytes of raw (for a double, raw is its bit pattern).
void setBits(mxArray* array, std::size_t k, uint64_t raw);

struct Outcome {
    bool ok = false;
    std::string id;       // error identifier when !ok
    std::string message;  // error message when !ok
    std::vector<mxArray*> outputs;  // slots as the module left them (null if not set)
};

// Calls the gateway as the real host would: errors unwind out of it, blocks from mxCalloc and
// arrays created during a failed call are released, and outputs of a good call belong to the
// caller (release with destroy or destroyAll). outputSlots is at least 1, as in a real host.
// From then on the calling thread is the host's: an mx or mex function called from any other
// ends the process with a message naming it.
Outcome call(Gateway gateway, int outputCount, const std::vector<const mxArray*>& inputs);

// A module's exit hook, as it gave it to mexAtExit during a call of its gateway.
using ExitFunction = void (*)();
// The function the module behind gateway registered with mexAtExit, or null.
ExitFunction atExit(Gateway gateway);
// What a host does before it unloads a module (clear, or the host's exit): runs the function
// the module registered with mexAtExit, if any, and forgets it; true when there was one. The
// module's next call is then the first after a new load.
bool unload(Gateway gateway);

// Number of mxCalloc blocks alive; zero between calls.
std::size_t liveBlocks();

// Largest single block the host hands out; a bigger request raises MATLAB:nomem, as a real
// host does when memory runs out. Unlimited unless set.
void setAllocationLimit(std::size_t bytes);

}  // namespace mxhost

#endif
