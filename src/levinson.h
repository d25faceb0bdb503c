// Levinson-Durbin on autocorrelation sums: plain functions over raw double buffers, no host.
#ifndef TOLVANE_LEVINSON_H
#define TOLVANE_LEVINSON_H

#endif
