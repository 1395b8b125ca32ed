// Meson-transport step: every live pion, eta, kaon and omega of a
// bound-nucleon event goes through the in-nucleus transport; what leaves,
// and the hadrons of the two secondary buffers, are written back.
#include <cmath>
#include <cstdlib>

#include "core/driver/event.h"
#include "core/base/records.h"
#include "core/base/vector.h"
#include "deps/cern/fortran.h"
#include "nucleus/records.h"

namespace {

constexpr int kAbsorbed = 100000;      // final code of an absorbed or turned pion
constexpr float kRetransport = 850.0f; // largest re-transported momentum, MeV/c

bool g_full_noted = false;

const float kOutside[3] = {kPosOutside, kPosOutside, kPosOutside};

// Appends (IP, P, parent IORG) with in-nucleus position POSN; 0 (and one
// line per call of neffect) when the event vector is full.
int append(int ip, const float p[3], int iorg, const float posn[3]) {
  const int k = vcappend(ip, p, iorg);
  if (k == 0) {
    if (!g_full_noted) fort_print({"neffect: event vector full, products dropped"});
    g_full_noted = true;
    return 0;
  }
  for (int c = 0; c < 3; ++c) posinnuc.posnuc[k - 1][c] = posn[c];
  return k;
}

bool is_pion(int ip) { return ip == 211 || ip == -211 || ip == 111; }

// Pion transport of entry M (1-based) from X with momentum PIN, and its
// result written to the event vector.  Products of hadron production go
// to piinth with M as parent.
void transport_pion(int m, const float x[3], const float pin[3]) {
  const int kin = vcwork.ipvc[m - 1];
  const float apn = static_cast<float>(vesktarget.numatom);
  const float ap = static_cast<float>(vesktarget.numbndp);
  piinth.iparsec = m;
  const int before = piinth.nsec;
  int nabs = 0, nzig = 0, kfi = 0;
  float pout[3] = {0.0f, 0.0f, 0.0f};
  transport_entries().eftrace(apn, ap, kin, x, pin, nabs, nzig, kfi, pout);
  if (kfi == kAbsorbed) {
    // 7 when this pion made hadrons (they are in piinth), 3 when absorbed.
    vcclose(m, piinth.nsec > before ? 7 : 3);
  } else if (kfi == kin && nzig == 0) {
    const float* p = vcwork.pvc[m - 1];
    if (pout[0] != p[0] || pout[1] != p[1] || pout[2] != p[2]) {
      fort_print({"NEFFECT: Momentum changed without interaction"});
      fort_print({"NEFFECT: Mode=", nework.modene});
      fort_stop(1);
    }
  } else if (kfi == kin) {
    vcclose(m, 8);
    append(kfi, pout, m, kOutside);
  } else {
    vcclose(m, 4);
    append(kfi, pout, m, kOutside);
  }
}

void transport_eta(int i) {
  float pin[3], x[3];
  for (int c = 0; c < 3; ++c) pin[c] = vcwork.pvc[i - 1][c], x[c] = posinnuc.posnuc[i - 1][c];
  // Pions the eta turns into are carried by the pion transport, whose
  // products name the eta as parent.
  piinth.iparsec = i;
  int nscat = 0, ndis = 0, kin1 = 0, kin2 = 0;
  float po1[3] = {0.0f, 0.0f, 0.0f}, po2[3] = {0.0f, 0.0f, 0.0f};
  transport_entries().eftrceta(x, pin, nscat, ndis, po1, po2, kin1, kin2);
  if (ndis == 0) {
    for (int c = 0; c < 3; ++c) vcwork.pvc[i - 1][c] = po1[c];
    return;
  }
  vcclose(i, 3);
  const int n = ndis > 1 ? 2 : 1;
  for (int k = 0; k < n; ++k) {
    const int code = k == 0 ? kin1 : kin2;
    const int m = append(code, k == 0 ? po1 : po2, i, kOutside);
    if (m != 0 && code == kAbsorbed) {
      vcwork.iflgvc[m - 1] = 3;
      vcwork.icrnvc[m - 1] = 0;
      for (int c = 0; c < 3; ++c) vcwork.posfvc[m - 1][c] = vcwork.posvc[c];
    }
  }
}

void transport_kaon(int i) {
  float pin[3], x[3], pout[3] = {0.0f, 0.0f, 0.0f};
  for (int c = 0; c < 3; ++c) pin[c] = vcwork.pvc[i - 1][c], x[c] = posinnuc.posnuc[i - 1][c];
  const int kin = vcwork.ipvc[i - 1];
  int ko = kin;
  transport_entries().eftrcka(pin, kin, pout, ko, x);
  if (ko == kin) {
    for (int c = 0; c < 3; ++c) vcwork.pvc[i - 1][c] = pout[c];
  } else {
    // The closed kaon keeps the momentum it had; the new kind leaves with
    // the outgoing one.
    vcclose(i, 4);
    append(ko, pout, i, kOutside);
  }
}

void transport_omega(int i) {
  float pin[3], x[3];
  for (int c = 0; c < 3; ++c) pin[c] = vcwork.pvc[i - 1][c], x[c] = posinnuc.posnuc[i - 1][c];
  omegaout.iparsec = i;
  piinth.iparsec = i;
  int nflag = 0;
  transport_entries().eftrcomega(x, pin, 223, nflag);
  // NFLAG 1: the omega turned into what omegaout holds.  Otherwise it is
  // left alive for the omega-decay step.
  if (nflag == 1) vcclose(i, 3);
}

// Copies the entries NEXT.. of buffer B into the event vector and
// re-transports the slow ones, until the buffer holds nothing new.
void drain(const SecondaryBuffer& b, int& next) {
  while (next < b.nsec) {
    const int end = b.nsec;
    const int first = vcwork.nvc + 1;
    int copied = 0;
    for (int k = next; k < end; ++k) {
      if (append(b.ipsec[k], b.psec[k], b.iorgsec[k], b.possec[k]) == 0) break;
      ++copied;
    }
    for (int k = 0; k < copied; ++k) {
      const int m = first + k;
      const float* p = vcwork.pvc[m - 1];
      const float pabs = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      if (pabs <= kRetransport) {
        float pin[3], x[3];
        for (int c = 0; c < 3; ++c) pin[c] = p[c], x[c] = posinnuc.posnuc[m - 1][c];
        transport_pion(m, x, pin);
      }
    }
    next = end;
  }
}

} // namespace

void neffect() {
  piinth.nsec = 0;
  omegaout.nsec = 0;
  g_full_noted = false;
  if (!(vcwork.nvc > 4 && posinnuc.ibound != 0)) return;

  for (int i = 0; i < vcwork.nvc; ++i) {
    for (int c = 0; c < 3; ++c) {
      if (posinnuc.ibound == -1 || posinnuc.posnuc[i][c] == kPosUnset) {
        fort_print({"neffect: Interaction positions were not set."});
        fort_print({"neffect: Interaction mode=", nework.modene});
        fort_print({"neffect: particle code=", vcwork.ipvc[i]});
        fort_stop(1);
      }
    }
  }

  piinth.nsec = 0;
  const int n0 = vcwork.nvc;
  for (int i = 5; i <= n0; ++i) {
    if (vcwork.icrnvc[i - 1] != 1) continue;
    const int ip = vcwork.ipvc[i - 1];
    if (is_pion(ip)) {
      float pin[3], x[3];
      for (int c = 0; c < 3; ++c) pin[c] = vcwork.pvc[i - 1][c], x[c] = posinnuc.posnuc[i - 1][c];
      transport_pion(i, x, pin);
    } else if (ip == 221) {
      transport_eta(i);
    } else if (ip == 321 || ip == -321 || ip == 130 || ip == 310) {
      transport_kaon(i);
    } else if (ip == 223) {
      transport_omega(i);
    }
  }

  // Secondaries: the pion buffer, then the omega buffer, then whatever the
  // re-transport of those added, each with the entry that made it as parent.
  int pnext = 0, onext = 0;
  while (pnext < piinth.nsec || onext < omegaout.nsec) {
    drain(piinth, pnext);
    drain(omegaout, onext);
  }
}
