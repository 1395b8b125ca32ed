// Front ends of the resonance events (placeholders until the samplers land).
#include "resonance/resonance.h"

void rsspivct(const int&, const int&, const float&, const float (&)[3], int& ierr) { ierr = 0; }
void rssetvct(const int&, const int&, const float&, const float (&)[3], int& ierr) { ierr = 0; }
void rsskvct(const int&, const int&, const float&, const float (&)[3], int& ierr) { ierr = 0; }
void rssgvct(const int&, const int&, const float&, const float (&)[3], int& ierr) { ierr = 0; }
