// Stand-in transport entries until the in-nucleus cascades exist: every
// hadron leaves the nucleus as it came, and no random number is drawn.
#include "nucleus/transport.h"

