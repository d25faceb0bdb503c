/* The stand-in host's extension-module interface: the array and error functions that tolvane's
   gateway calls, with the names and calling convention a MEX host uses. Written for this
   project from what the gateway needs; the host behind it is host/mxhost.cpp. */
#ifndef TOLVANE_STANDIN_MEX_H
#define TOLVANE_STANDIN_MEX_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef size_t mwSize;
typedef size_t mwIndex;
typedef struct mxArray_tag mxArray;

typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS,
    mxSTRUCT_CLASS,
    mxLOGICAL_CLASS,
    mxCHAR_CLASS,
    mxVOID_CLASS,
    mxDOUBLE_CLASS,
    mxSINGLE_CLASS,
    mxINT8_CLASS,
    mxUINT8_CLASS,
    mxINT16_CLASS,
    mxUINT16_CLASS,
    mxINT32_CLASS,
    mxUINT32_CLASS,
    mxINT64_CLASS,
    mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* The module's entry, called by the host. */
void mexFunction(int outputCount, mxArray* outputs[], int inputCount, const mxArray* inputs[]);

size_t mxGetM(const mxArray* array);
size_t mxGetN(const mxArray* array);
size_t mxGetNumberOfElements(const mxArray* array);
mwSize mxGetNumberOfDimensions(const mxArray* array);
double* mxGetPr(const mxArray* array);
double mxGetScalar(const mxArray* array);
int mxIsDouble(const mxArray* array);
int mxIsNumeric(const mxArray* array);
int mxIsComplex(const mxArray* array);
int mxIsSparse(const mxArray* array);
/* Column starts of a sparse array: columns + 1 indices, the last the number of nonzeros. */
mwIndex* mxGetJc(const mxArray* array);
/* The class as MATLAB names it: "double", "char", "cell", ... */
const char* mxGetClassName(const mxArray* array);
void* mxCalloc(size_t count, size_t size);
mxArray* mxCreateDoubleMatrix(size_t rows, size_t columns, mxComplexity complexity);

/* Raises an error in the caller; does not return to the module. */
void mexErrMsgIdAndTxt(const char* id, const char* format, ...);
/* Registers the function the host calls before it unloads the module (on clear, or at its own
   exit); a later registration replaces it. Returns 0. */
int mexAtExit(void (*exitFunction)(void));

#ifdef __cplusplus
}
#endif

#endif
