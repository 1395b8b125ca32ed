// Nucleon rescattering of one event: every proton and neutron still to be
// transported goes through the nucleon cascade; the products are appended
// to the event vector and the new pions go through the pion cascade.
#include <cmath>

#include "core/base/mass.h"
#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"

namespace {

constexpr int kMaxOut = 100;
// Working arrays of wgproton.
float stpi[3];
float pi[4];
int idmc;
float po[kMaxOut][4];
int ido[kMaxOut];
float stpo[kMaxOut][3];
int no;
int imode = 2;
int icont = 1;

NrPionTracker tracker = nullptr;

void track_pion(float apn, float ap, int kin, const float x[3], const float pin[3], int& nabs,
                int& nzig, int& kfi, float pout[3]) {
  (tracker != nullptr ? tracker : eftrace)(apn, ap, kin, x, pin, nabs, nzig, kfi, pout);
}

void set_outside(int i) {
  for (int k = 0; k < 3; ++k) posinnuc.posnuc[i - 1][k] = kPosOutside;
}

bool is_pion(int code) { return code == 211 || code == -211 || code == 111; }

// Appends output K of the cascade as entry NVC2 + 1, child of entry I.
void append_output(int k, int i, int& nvc2) {
  const int n = nvc2;
  vcwork.ipvc[n] = ido[k];
  mcmass(ido[k], vcwork.amasvc[n]);
  for (int j = 0; j < 3; ++j) vcwork.pvc[n][j] = po[k][j];
  vcwork.iorgvc[n] = i;
  vcwork.iflgvc[n] = 0;
  vcwork.icrnvc[n] = 1;
  for (int j = 0; j < 3; ++j) posinnuc.posnuc[n][j] = stpo[k][j];
  vcwork.ivtivc[n] = 1;
  nvc2 = n + 1;
}

// Appends a pion-cascade product or a transported pion's final state as
// entry NVC2 + 1 (status 0, alive, from the vertex).
void append_entry(int code, const float p[3], int iorg, const float pos[3], int& nvc2) {
  const int n = nvc2;
  vcwork.ipvc[n] = code;
  mcmass(code, vcwork.amasvc[n]);
  for (int j = 0; j < 3; ++j) vcwork.pvc[n][j] = p[j];
  vcwork.iorgvc[n] = iorg;
  vcwork.iflgvc[n] = 0;
  vcwork.icrnvc[n] = 1;
  for (int j = 0; j < 3; ++j) vcwork.posivc[n][j] = vcwork.posvc[j];
  vcwork.ivtivc[n] = 1;
  for (int j = 0; j < 3; ++j) posinnuc.posnuc[n][j] = pos[j];
  nvc2 = n + 1;
}

void close_entry(int i, int status) {
  vcwork.iflgvc[i - 1] = status;
  vcwork.icrnvc[i - 1] = 0;
  for (int j = 0; j < 3; ++j) vcwork.posfvc[i - 1][j] = vcwork.posvc[j];
  vcwork.ivtfvc[i - 1] = 1;
}

// Position of entry I in the nucleus; an unset one stops the run.
void entry_position(int i, float xpos[3], const char* text) {
  for (int k = 0; k < 3; ++k) {
    xpos[k] = posinnuc.posnuc[i - 1][k];
    if (xpos[k] == kPosUnset) {
      fort_print({text, i, "(PID=", vcwork.ipvc[i - 1], ") seems to be strange."});
      fort_stop(1);
    }
  }
}

// Carries pion entry I through the pion cascade and records the outcome.
void transport_pion(int i, int& nvc2, bool& full_told) {
  float pin[3];
  for (int k = 0; k < 3; ++k) pin[k] = vcwork.pvc[i - 1][k];
  const int kin = vcwork.ipvc[i - 1];
  piinth.iparsec = i;
  float xpos[3];
  entry_position(i, xpos, "nrintr: 120:Position for the particle #");
  const int nsec0 = piinth.nsec;
  int nabs, nzig, kfi;
  float pout[3];
  track_pion(nrtaerget.atarg, nrtaerget.ztarg, kin, xpos, pin, nabs, nzig, kfi, pout);
  if (kfi == 100000) {
    // Ended inside: absorbed (3), or turned into the hadrons now in piinth.
    close_entry(i, piinth.nsec > nsec0 ? 7 : 3);
  } else if (kfi == kin && nzig < 1) {
    for (int k = 0; k < 3; ++k) {
      if (pout[k] != pin[k]) {
        fort_print({"NRINTR: Momentum changed without interaction"});
        fort_print({"NRINTR: Mode=", nework.modene});
        fort_stop(1);
      }
    }
  } else if (nvc2 <= 99) {
    close_entry(i, kfi == kin ? 8 : 4);
    const float out[3] = {kPosOutside, kPosOutside, kPosOutside};
    append_entry(kfi, pout, i, out, nvc2);
  } else if (!full_told) {
    fort_print({"nrintr: Too many particles..."});
    full_told = true;
  }
}

} // namespace

void nrintr_set_pion_tracker(NrPionTracker t) { tracker = t; }

void wgproton(int i, const float xpos[3], const NrtaergetRecord& target, int& nvc2) {
  icont = 1;
  idmc = vcwork.ipvc[i - 1];
  for (int k = 0; k < 3; ++k) stpi[k] = xpos[k];
  const float* p = vcwork.pvc[i - 1];
  for (int k = 0; k < 3; ++k) pi[k] = p[k];
  pi[3] = std::sqrt(p[0] * p[0] + 881721.0f + p[1] * p[1] + p[2] * p[2]);
  no = 0;
  nrprton(target, stpi, pi, idmc, po, ido, stpo, no, imode, icont);

  int itpmax = 0, itnmax = 0;
  float bestp = 0.0f, bestn = 0.0f;
  for (int k = 0; k < no; ++k) {
    if (ido[k] == 2212 && po[k][3] > bestp) bestp = po[k][3], itpmax = k + 1;
    if (ido[k] == 2112 && po[k][3] > bestn) bestn = po[k][3], itnmax = k + 1;
  }
  if (no == 1 && po[0][0] == p[0] && po[0][1] == p[1] && po[0][2] == p[2]) {
    fort_print({"wg_proton:Nothing happened."});
    return;
  }

  // Room is checked before the entry is closed: a nucleon none of whose
  // products can be stored stays as it was.
  int first = 0; // 1 a meson is stored first, 2 a nucleon
  for (int k = 0; k < no && first == 0; ++k) {
    if (ido[k] <= 999 && k + 1 != itpmax) first = 1;
  }
  for (int k = 0; k < no && first == 0; ++k) {
    if (ido[k] > 1000 && po[k][3] > 947.0f) first = 2;
  }
  if (first != 0 && nvc2 > 98) {
    fort_print(
        {first == 1 ? "wgproton: Too many particles..(1)" : "wgproton: Too many particles..(2)"});
    fort_print({"wgproton: Stop storing some of them."});
    return;
  }

  vcwork.iflgvc[i - 1] = (itpmax != 0 || itnmax != 0) ? 7 : 3;
  vcwork.icrnvc[i - 1] = 0;
  vcwork.ivtfvc[i - 1] = 1;
  if (no == 1) vcwork.iflgvc[i - 1] = ido[0] == vcwork.ipvc[i - 1] ? 8 : 4;

  for (int k = 0; k < no; ++k) {
    if (!(ido[k] <= 999 && k + 1 != itpmax)) continue;
    if (nvc2 > 98) {
      fort_print({"wgproton: Too many particles..(1)"});
      fort_print({"wgproton: Stop storing some of them."});
      return;
    }
    append_output(k, i, nvc2);
  }
  for (int k = 0; k < no; ++k) {
    if (!(ido[k] > 1000 && po[k][3] > 947.0f)) continue;
    if (nvc2 > 98) {
      fort_print({"wgproton: Too many particles..(2)"});
      fort_print({"wgproton: Stop storing some of them."});
      return;
    }
    append_output(k, i, nvc2);
  }
}

void nrintr() {
  if (nucres.nucrescat == 0 || posinnuc.ibound != 1) return;
  piinth.nsec = 0;
  const float* p2 = vcwork.pvc[1];
  if (p2[0] * p2[0] + p2[1] * p2[1] + p2[2] * p2[2] < 1e-5f) return;

  const int nvc = vcwork.nvc;
  int nvc2 = nvc;
  for (int i = 3; i <= nvc; ++i) {
    const int code = vcwork.ipvc[i - 1];
    if (vcwork.icrnvc[i - 1] == 0 || (code != 2212 && code != 2112)) continue;
    float xpos[3];
    entry_position(i, xpos, "nrintr: Position for the particle #");
    wgproton(i, xpos, nrtaerget, nvc2);
  }
  // The cap applies to the cascade's own appends only: an entry already in
  // the vector is never dropped.
  const int cap = nvc > 99 ? nvc : 99;
  if (nvc2 > cap) {
    nvc2 = cap;
    fort_print({"nrintr: Too many particles..."});
  }

  bool full_told = false;
  const int last = nvc2;
  for (int i = nvc + 1; i <= last; ++i) {
    if (is_pion(vcwork.ipvc[i - 1])) {
      transport_pion(i, nvc2, full_told);
    } else {
      set_outside(i);
    }
  }

  // Hadrons the pions made go into the event like those of the meson
  // transport; the slower ones are carried through the pion cascade in
  // turn, and what they make is appended in the same way.
  bool drop_told = false;
  for (int k = 0; k < piinth.nsec; ++k) {
    if (nvc2 >= kMaxEntries) {
      if (!drop_told) fort_print({"nrintr: Too many particles..."});
      drop_told = true;
      break;
    }
    const float* pk = piinth.psec[k];
    append_entry(piinth.ipsec[k], pk, piinth.iorgsec[k], piinth.possec[k], nvc2);
    const float pa = std::sqrt(pk[0] * pk[0] + pk[1] * pk[1] + pk[2] * pk[2]);
    if (pa <= 850.0f && is_pion(piinth.ipsec[k])) transport_pion(nvc2, nvc2, full_told);
  }
  vcwork.nvc = nvc2;
}
