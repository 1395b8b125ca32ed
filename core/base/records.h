// Global records of the generation core.
//
// Each record is a plain struct with one global instance that lives for the
// whole process.  Reals are single precision.  Entry numbers stored in the
// records (parents, vertex indices) are 1-based as in the event listings;
// the arrays themselves are 0-based, so entry i of vcwork is pvc[i-1].
// In a per-entry 3-vector such as pne[100][3] the component runs fastest.
#pragma once

#include <cstdint>

constexpr int kMaxEntries = 100; // capacity of nework, vcwork, vcvrtx, posinnuc
constexpr int kModeSlots = 27;   // per-mode cross-section slots

// Primary vector of one interaction, GeV and GeV/c.
struct NeworkRecord {
  int32_t modene;              // signed interaction mode, 0 while unset
  int32_t numne;               // entries used
  int32_t ipne[kMaxEntries];   // particle codes
  float pne[kMaxEntries][3];   // momenta, GeV/c
  int32_t iorgne[kMaxEntries]; // parent entry (1-based), 0 for none
  int32_t iflgne[kMaxEntries]; // status
  int32_t icrnne[kMaxEntries]; // 1: hand to the in-nucleus transport
};

// Event vector, MeV and MeV/c.
struct VcworkRecord {
  int32_t nvc;                  // entries used
  float posvc[3];               // interaction vertex, detector frame
  int32_t ipvc[kMaxEntries];    // particle codes
  float amasvc[kMaxEntries];    // masses, MeV
  float pvc[kMaxEntries][3];    // momenta, MeV/c
  int32_t iorgvc[kMaxEntries];  // parent entry (1-based), 0 for none
  int32_t iflgvc[kMaxEntries];  // status
  int32_t icrnvc[kMaxEntries];  // 1 alive, 0 ended inside the event
  float timvc[kMaxEntries];     // time, always 0
  float posivc[kMaxEntries][3]; // initial position, detector frame
  int32_t ivtivc[kMaxEntries];  // initial vertex (1-based)
  float posfvc[kMaxEntries][3]; // final position, detector frame
  int32_t ivtfvc[kMaxEntries];  // final vertex (1-based), 0 for none
};

// Vertex list; only vertex 1, the interaction point, is ever filled.
struct VcvrtxRecord {
  int32_t nvtxvc;
  float pvtxvc[kMaxEntries][3];
  int32_t iflvvc[kMaxEntries];
  int32_t iparvc[kMaxEntries];
  float timvvc[kMaxEntries];
};

// Where the target was, and where each event-vector entry sits in the
// nucleus (fm, nucleus-centred frame).
constexpr float kPosUnset = -9999.0f;  // position not set
constexpr float kPosOutside = 9999.0f; // outside the nucleus
struct PosinnucRecord {
  int32_t ibound; // -1 unset, 1 bound nucleon, 0 free proton or nucleus
  float posnuc[kMaxEntries][3];
};

// Interaction switches and per-mode factors (cards "VESK").
struct VeskcardRecord {
  int32_t nefrmflg;           // FERM
  int32_t nepauflg;           // PAUL: 0 applies Pauli blocking
  int32_t nenefo16;           // NEFF: 0 runs the meson transport
  int32_t nemodflg;           // MODE
  int32_t neselmod;           // mode-selection word, copied to the output
  float crsvesk[kModeSlots];  // CRS: neutrino slot factors
  float crsveskb[kModeSlots]; // CRSB: antineutrino slot factors
  int32_t itauflgcore;        // tau-decay switch of the hadronisation
};

// Target composition.
struct VesktargetRecord {
  int32_t numbndn; // bound neutrons
  int32_t numbndp; // bound protons (selects the nucleus)
  int32_t numfrep; // free protons
  int32_t numatom; // mass number
};

// Nuclear parameters, GeV and GeV/c.
struct NenuprRecord {
  float pfsurf;     // Fermi-surface momentum
  float pfmax;      // largest Fermi momentum
  float vnuini;     // initial-state potential
  float vnufin;     // final-state potential
  int32_t iformlen; // formation-length switch
};

// Scale factors of the pion transport.
struct NeffprRecord {
  float fefqe, fefinel, fefabs, fefcoh;
};

// Parton densities: nepdf 7 GRV94, 12 GRV98; nebodek 1 Bodek-Yang corrected.
struct VeskdisRecord {
  int32_t nepdf;
  int32_t nebodek;
};

// Coherent-pion model: 0 Rein-Sehgal, any other value Kartavtsev.
struct VeskcohRecord {
  int32_t necohepi;
};

// Event-loop cards (group "EVCT"); momenta in MeV/c.
struct NevccardRecord {
  int32_t nevtevct; // number of events
  int32_t idptevct; // neutrino code
  int32_t mposevct; // vertex mode: 1 fixed, 2 random in a disc
  float posevct[3];
  float radevct;
  int32_t mdirevct; // direction mode: 1 fixed, 2 isotropic
  float direvct[3];
  int32_t mpvevct; // momentum mode: 1 fixed, 2 uniform in a range
  float pvevct[2];
};

// Target geometry of the meson transport (nine reals, fm).
struct EftargetRecord {
  float atarg;  // 1: mass number A
  float ztarg;  // 2: proton number Z
  float crad;   // 3: half-density radius c
  float crad2;  // 4: c again
  float adiff;  // 5: diffuseness a
  float rmax;   // 6: tracking radius 2.5 c
  float dnorm;  // 7: normalisation of the density shape
  float rscale; // 8: scale radius of the oxygen tables
  float wshape; // 9: shape coefficient w
};

// Target geometry of the nucleon transport (thirteen reals).
struct NrtaergetRecord {
  float atarg;  // 1: mass number A
  float ztarg;  // 2: proton number Z
  float crad;   // 3: half-density radius c, fm
  float word4;  // 4: not set
  float crad2;  // 5: c again
  float word6;  // 6: not set
  float word7;  // 7: not set
  float adiff;  // 8: diffuseness a, fm
  float word9;  // 9: not set
  float one;    // 10: 1.0
  float rscale; // 11: scale radius R, fm
  float wshape; // 12: shape coefficient w
  float pfermi; // 13: Fermi-surface momentum, GeV/c
};

// Model codes of the run.
struct NemdlsRecord {
  int32_t mdlqe, mdlspi, mdldis, mdlcoh, mdlqevf;
  float xmaqe, xmaspi; // axial masses, GeV
};

struct VeskmodelRecord {
  int32_t modeldis, modelcoh;
};

// Library versions: core, meson transport, nucleon rescattering.
struct VeskversionRecord {
  int32_t corev, nucev, nuccv;
};

// Energy and flavour handed to the quasi-elastic integrand dnela.
struct Neint3Record {
  double e;     // neutrino energy, GeV
  int32_t ipar; // neutrino code
};

// Bound-nucleon quasi-elastic cross sections (1e-38 cm^2), indexed
// [species][energy point][Fermi-surface column]; species 1-6 are 12, -12,
// 14, -14, 16, -16; the tau species use energy points 1-125 only.
constexpr int kQeColumns = 9;
constexpr int kQeEnergies = 210;
constexpr int kQeSpecies = 6;
struct QecrsRecord {
  float xsec[kQeSpecies][kQeEnergies][kQeColumns];
};

extern NeworkRecord nework;
extern VcworkRecord vcwork;
extern VcvrtxRecord vcvrtx;
extern PosinnucRecord posinnuc;
extern VeskcardRecord veskcard;
extern VesktargetRecord vesktarget;
extern NenuprRecord nenupr;
extern NeffprRecord neffpr;
extern VeskdisRecord veskdis;
extern VeskcohRecord veskcoh;
extern NevccardRecord nevccard;
extern EftargetRecord eftarget;
extern NrtaergetRecord nrtaerget;
extern NemdlsRecord nemdls;
extern VeskmodelRecord veskmodel;
extern VeskversionRecord veskversion;
extern Neint3Record neint3;
extern QecrsRecord qecrs;
