// One neutrino event: the event loop's per-event entry, the event driver,
// the meson-transport step and the K0 and omega steps.  Momenta MeV/c in
// the event vector, GeV/c in the primary vector; positions fm in the
// nucleus, the vertex in the unit of the event cards.
#pragma once

// Generates one complete event for neutrino code IP (+-12, +-14) at vertex
// POS with momentum PMOM (MeV/c) into the event records.  IERR 0 success, 1
// the interaction failed (draw a new direction and momentum).
void nevecgen(int ip, const float pos[3], const float pmom[3], int& ierr);

// Vertex of one event from the event cards (fixed, or random in the disc).
void nevecvtx(float pos[3]);

// Direction and momentum (MeV/c) of one attempt from the event cards: the
// neutrino momentum PNEU.
void nevecpnu(float pneu[3]);

// Event IEVENT at vertex POS: attempts with new directions and momenta
// until nevecgen succeeds; after kMaxAttempts failures a line naming the
// event, the neutrino and its momentum, and a stop.  False when a stop
// signal abandoned the event (runctl_poll: in the long loops, before each
// attempt, and after a generator that failed): the event is dropped.  An
// event whose generator finished it is kept, with its lines and steps.
bool nevecone(int ievent, const float pos[3]);
constexpr int kMaxAttempts = 10000;

// Primary record of one interaction: mode selection, the chosen mode's
// generator, the positions of the primary entries in the nucleus.  IP the
// neutrino code, PMOM its momentum (MeV/c); IERR 0 success, 1 failure.
void nevent(int ip, const float pmom[3], int& ierr);

// Hands the mesons of a bound-nucleon event to the in-nucleus transport and
// writes back what comes out, secondaries of the two buffers included.
void neffect();

// Replaces every live K0 and anti-K0 by a K-short or a K-long.
void nek0();

// Decays every live omega and appends its products.
void neomega();

// ---- Seams: what the driver calls, replaceable by tests ------------------

// Generators of the interaction modes (argument lists of the event driver's
// table).  A null entry makes its modes fail.
struct NeventGenerators {
  void (*neelsvcp)(int ip, float e, const float dir[3], int& ierr);
  void (*neelsvct)(int ip, float e, const float dir[3], int& ierr);
  void (*necohvct)(int ip, float e, int mode, const float dir[3], int& ierr);
  void (*rssgvct)(int ip, int mode, float e, const float dir[3], int& ierr);
  void (*rsspivct)(int ip, int mode, float e, const float dir[3], int& ierr);
  void (*neapivct)(int ip, int mode, float e, const float dir[3], int& ierr);
  void (*neelsvnp)(int ip, float e, const float dir[3], int& ierr, int mode);
  void (*neelsvnt)(int ip, float e, int mode, const float dir[3], int& ierr);
  void (*rssetvct)(int ip, int mode, float e, const float dir[3], int& ierr);
  void (*rsskvct)(int ip, int mode, float e, const float dir[3], int& ierr);
};
const NeventGenerators& nevent_generators();
// nullptr restores the generator's own routines.
void nevent_set_generators(const NeventGenerators* g);

// Entries of the nuclear transport (nucleus/transport.h).
struct TransportEntries {
  void (*eftrace)(float apn, float ap, int kin, const float x[3], const float pin[3], int& nabs,
                  int& nzig, int& kfi, float pout[3]);
  void (*eftrceta)(const float x[3], const float pin[3], int& nscat, int& ndis, float po1[3],
                   float po2[3], int& kin1, int& kin2);
  void (*eftrcka)(const float pin[3], int kin, float pout[3], int& ko, const float x[3]);
  void (*eftrcomega)(const float x[3], const float pin[3], int kin, int& nflag);
  void (*nrintr)();
};
const TransportEntries& transport_entries();
// nullptr restores the real transport entries.
void transport_set_entries(const TransportEntries* t);
