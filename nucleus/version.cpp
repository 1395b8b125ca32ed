// Version numbers of the meson-transport and nucleon-rescattering code.
#include "nucleus/transport.h"

void eflibver(int& iver) { iver = 191; }

void nrlibver(int& iver) { iver = 100; }
