// Storage of the tick counter; advanced by the polled clock of the display driver.
#include "timer.h"

volatile int32_t timerclock = 0;
