// Levinson-Durbin on autocorrelation sums (being written).
#include "levinson.h"
