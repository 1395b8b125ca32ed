// Final state of a deep-inelastic event through the hadronisation layer.
#pragma once

#include <cstdint>

// Generates the hadronic final state of a deep-inelastic event of mode MODE
// (+-26, +-46) from entries 1 and 2 of nework and copies the stable
// particles into nework.  W is not used.  IERJET 1 stored, 2 no acceptable
// event, 0 invalid neutrino or target code.  Polls for a stop before each
// PYTHIA event (runctl_poll).
void nejet(float w, int mode, int& ierjet);

// Test seam: largest number of record particles nejet copies into nework
// (default and upper limit 98); an event with more is drawn again.
void nejet_set_capacity(int n);

// Event-generator run information of eight 4-byte words; nejet writes word
// 5 (parton-density group) and word 7 (set), nothing reads it.
struct HeprupRecord {
  int32_t word[8];
};
extern HeprupRecord heprup;
