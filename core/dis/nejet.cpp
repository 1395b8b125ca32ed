// Deep-inelastic final state: events from the Lund layer for the neutrino
// and nucleon of nework, selected by current, lepton angle and hadronic
// mass, copied into nework.
#include "core/dis/nejet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/base/kinematics.h"
#include "core/base/nucpos.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "deps/cern/fortran.h"
#include "deps/lund/lund.h"

HeprupRecord heprup = {{0, 0, 0, 0, 0, 0, 0, 0}};

namespace {

constexpr int kRetryEvery = 100;          // progress line and new nucleon every 100 rejections
constexpr int kAngleUntil = 1000;         // the angle test applies while ntry <= this
constexpr int kLooseW = 1000;             // at this ntry a W above 1.95 GeV is enough
constexpr int kMaxWTries = 10000;         // rejections for W before giving up
constexpr long kMaxAngleRejects = 100000; // bound of the angle rejections
constexpr long kMaxDiscards = 1000000;    // bound of the events of the wrong current or too large
constexpr float kCosMin = -0.75f;
constexpr float kWMin = 2.0f, kWLoose = 1.95f;
constexpr int kMaxCopy = kMaxEntries - 2; // nework entries for record particles
int g_capacity = kMaxCopy;

const char* beam_name(int kf) {
  switch (kf) {
  case 12:
    return "nu_e";
  case -12:
    return "nu_e~";
  case 14:
    return "nu_mu";
  case -14:
    return "nu_mu~";
  case 16:
    return "nu_tau";
  case -16:
    return "nu_tau~";
  default:
    return nullptr;
  }
}

void switch_decay(int kf, int on) {
  const int kc = lucomp(kf);
  if (kc > 0) ludat3.mdcy[kc - 1][0] = on;
}

// Hands the neutrino and nucleon to the layer with the driver's settings.
// Returns 0, 1 for an invalid code (message printed), 2 when the layer
// refuses the initialisation.
int setup() {
  for (int j = 0; j < 3; ++j) {
    lujets.p[0][j] = nework.pne[0][j];
    lujets.p[1][j] = nework.pne[1][j];
  }
  const char* beam = beam_name(nework.ipne[0]);
  if (!beam) {
    fort_print({"nejet: Error: Invalid neutrino type, INEU=", nework.ipne[0]});
    return 1;
  }
  const char* target = nework.ipne[1] == 2212 ? "p+" : (nework.ipne[1] == 2112 ? "n0" : nullptr);
  if (!target) {
    fort_print({"nejet: Error: Invalid nucleon type, IHAD=", nework.ipne[1]});
    return 1;
  }
  lurandom(&rlu);
  pypars.ibodek = veskdis.nebodek;
  pysubs.ckin1 = 0.001;
  pysubs.ckin5 = 0.0001;
  pypars.parp2 = 0.001;
  pypars.mstp52 = 2;
  pypars.mstp51 = 5000 + veskdis.nepdf;
  if (veskdis.nebodek == 1)
    pysubs.ckin39 = 0.0;
  else if (veskdis.nebodek == 0 && veskdis.nepdf == 7)
    pysubs.ckin39 = 0.23;
  else if (veskdis.nebodek == 0 && veskdis.nepdf == 12)
    pysubs.ckin39 = 0.8;
  for (int kf : {111, 221, 311, 223, 130, 310}) switch_decay(kf, 0);
  switch_decay(331, 1);
  if (veskcard.itauflgcore == 1) switch_decay(15, 0);
  heprup.word[4] = 5;
  heprup.word[6] = veskdis.nepdf;
  return pyinit("USER", beam, target, 0.0) == 0 ? 0 : 2;
}

// New Fermi momentum of the target nucleon (none for a free proton).
void new_nucleon() {
  float pfabs = 0.0f;
  if (posinnuc.ibound == 1) {
    float p;
    int iwav;
    nefrmmom(p, iwav);
    pfabs = 0.001f * p;
  }
  float dir[3];
  rndir(dir);
  for (int j = 0; j < 3; ++j) nework.pne[1][j] = pfabs * dir[j];
}

void progress_tail(int mode) {
  fort_print({"     : E,mode=", nework.ipne[0], mode});
  fort_print({"Pnu=", nework.pne[0][0], nework.pne[0][1], nework.pne[0][2]});
  fort_print({"Pp =", nework.pne[1][0], nework.pne[1][1], nework.pne[1][2]});
}

// |p| of lujets line I from its energy and mass.
float momentum(int i) {
  const float e = static_cast<float>(lujets.p[i - 1][3]);
  const float m = static_cast<float>(lujets.p[i - 1][4]);
  return std::sqrt(std::fmax(e * e - m * m, 0.0f));
}

} // namespace

void nejet_set_capacity(int n) { g_capacity = std::clamp(n, 1, kMaxCopy); }

void nejet(float /*w*/, int mode, int& ierjet) {
  int ntry = 0;
  long ntry1 = 0, ndisc = 0;
  float enene[kMaxEntries];
  const int st = setup();
  if (st != 0) {
    ierjet = st == 1 ? 0 : 2;
    return;
  }
  const bool want_cc = std::abs(mode) == 26;
  for (;;) {
    runctl_poll();
    if (pyevnt() != 0) {
      ierjet = 2;
      return;
    }
    // The lepton: the first stable charged lepton or neutrino.
    int il = 0;
    bool cc = false;
    for (int i = 3; i <= lujets.n && il == 0; ++i) {
      if (lujets.k[i - 1][0] != 1) continue;
      const int a = std::abs(lujets.k[i - 1][1]);
      if (a == 11 || a == 13 || a == 15) {
        il = i;
        cc = true;
      } else if (a == 12 || a == 14 || a == 16) {
        il = i;
      }
    }
    // Backward leptons are rejected while the W rejections are few.
    if (il != 0 && ntry <= kAngleUntil) {
      const float pa = momentum(1), pb = momentum(il);
      if (pa * pb >= 1.0e-7f) {
        float dot = 0.0f;
        for (int j = 0; j < 3; ++j)
          dot += static_cast<float>(lujets.p[0][j]) * static_cast<float>(lujets.p[il - 1][j]);
        if (dot / (pa * pb) < kCosMin) {
          if (++ntry1 > kMaxAngleRejects) {
            ierjet = 2;
            return;
          }
          if (ntry1 % kRetryEvery == 0) {
            fort_print({"nejet: retry ", ntry1, " times to get COSTH>-0.75 "});
            progress_tail(mode);
            new_nucleon();
            if (setup() != 0) {
              ierjet = 2;
              return;
            }
          }
          continue;
        }
      }
    }
    // Events of the other current, and events too large for nework.
    int nstable = 0;
    for (int i = 1; i <= lujets.n; ++i)
      if (lujets.k[i - 1][0] == 1) ++nstable;
    if (il == 0 || cc != want_cc || nstable > g_capacity) {
      if (++ndisc > kMaxDiscards) {
        ierjet = 2;
        return;
      }
      continue;
    }
    // Copy of the stable particles from entry 3 on.
    nework.numne = 2;
    for (int i = 1; i <= lujets.n; ++i) {
      if (lujets.k[i - 1][0] != 1) continue;
      const int j = nework.numne++;
      nework.ipne[j] = lujets.k[i - 1][1];
      for (int c = 0; c < 3; ++c) nework.pne[j][c] = static_cast<float>(lujets.p[i - 1][c]);
      enene[j] = static_cast<float>(lujets.p[i - 1][3]);
    }
    // The outgoing baryon goes to entry 4.
    if (nework.numne >= 4 && nework.ipne[3] < 1000) {
      for (int j = 4; j < nework.numne; ++j) {
        if (nework.ipne[j] >= 1001) {
          std::swap(nework.ipne[3], nework.ipne[j]);
          for (int c = 0; c < 3; ++c) std::swap(nework.pne[3][c], nework.pne[j][c]);
          std::swap(enene[3], enene[j]);
          break;
        }
      }
    }
    for (int j = 3; j < nework.numne; ++j) {
      const int kf = nework.ipne[j];
      nework.icrnne[j] = (kf == 12 || kf == 14 || kf == 16) ? 0 : 1;
      nework.iorgne[j] = 2;
    }
    nework.iorgne[2] = 1;
    // Hadronic mass of entries 4 on.
    float esum = 0.0f, px = 0.0f, py = 0.0f, pz = 0.0f;
    for (int j = 3; j < nework.numne; ++j) {
      esum += enene[j];
      px += nework.pne[j][0];
      py += nework.pne[j][1];
      pz += nework.pne[j][2];
    }
    const float w2 = esum * esum - (px * px + py * py + pz * pz);
    const float w = std::sqrt(std::fmax(w2, 0.0f));
    if (w >= kWMin) {
      ierjet = 1;
      return;
    }
    ++ntry;
    if (ntry % kRetryEvery != 0) continue;
    fort_print({"nejet: retry ", ntry, " times to get W>2.0GeV."});
    progress_tail(mode);
    if (ntry == kLooseW && w > kWLoose) {
      ierjet = 1;
      return;
    }
    if (ntry >= kMaxWTries) {
      ierjet = 2;
      return;
    }
    new_nucleon();
    if (setup() != 0) {
      ierjet = 2;
      return;
    }
  }
}
