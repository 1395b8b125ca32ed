// Front ends of the resonance events: target nucleon with Fermi motion, the
// frame turns, the boost wrappers around the samplers, the Pauli test and
// the Delta decay without a pion; the event goes into nework.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/base/kinematics.h"
#include "core/base/nucpos.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "deps/cern/fortran.h"
#include "resonance/resonance.h"

namespace {

constexpr float kM2 = 0.8836f;

// One row of a front end's mode table.
struct ModeRow {
  int jmod, itype, chan, target, dlep, baryon, meson, lepflag;
};

// dlep: lepton code minus IPAR (0 neutral current).
constexpr ModeRow kPionModes[] = {
    {11, 1, 1, 2212, -1, 2212, 211, 0},    {12, 2, 2, 2112, -1, 2212, 111, 0},
    {13, 3, 3, 2112, -1, 2112, 211, 0},    {31, 11, 6, 2112, 0, 2112, 111, 2},
    {32, 12, 4, 2212, 0, 2212, 111, 2},    {33, 13, 7, 2112, 0, 2212, -211, 2},
    {34, 14, 5, 2212, 0, 2112, 211, 2},    {-11, 4, 11, 2112, 1, 2112, -211, 0},
    {-12, 5, 12, 2212, 1, 2112, 111, 0},   {-13, 6, 13, 2212, 1, 2212, -211, 0},
    {-31, 15, 16, 2112, 0, 2112, 111, 2},  {-32, 16, 14, 2212, 0, 2212, 111, 2},
    {-33, 17, 17, 2112, 0, 2212, -211, 2}, {-34, 18, 15, 2212, 0, 2112, 211, 2},
};
constexpr ModeRow kEtaModes[] = {
    {22, 1, 1, 2112, -1, 2212, 221, 0},   {42, 11, 3, 2112, 0, 2112, 221, 2},
    {43, 12, 2, 2212, 0, 2212, 221, 2},   {-22, 2, 11, 2212, 1, 2112, 221, 0},
    {-42, 13, 13, 2112, 0, 2112, 221, 2}, {-43, 14, 12, 2212, 0, 2212, 221, 2},
};
constexpr ModeRow kKaonModes[] = {
    {23, 1, 1, 2112, -1, 3122, 321, 0},   {44, 11, 3, 2112, 0, 3122, 311, 2},
    {45, 12, 2, 2212, 0, 3122, 321, 2},   {-23, 2, 11, 2212, 1, 3122, 311, 0},
    {-44, 13, 13, 2112, 0, 3122, 311, 2}, {-45, 14, 12, 2212, 0, 3122, 321, 2},
};
constexpr ModeRow kPhotonModes[] = {
    {17, 1, 1, 2112, -1, 2212, 22, 0},   {38, 11, 3, 2112, 0, 2112, 22, 2},
    {39, 12, 2, 2212, 0, 2212, 22, 2},   {-17, 2, 11, 2212, 1, 2112, 22, 0},
    {-38, 13, 13, 2112, 0, 2112, 22, 2}, {-39, 14, 12, 2212, 0, 2212, 22, 2},
};

// Row of JMOD, or the run ends with the front end's line (a positive mode
// needs IPAR >= 0).
template <std::size_t N>
const ModeRow& find_mode(const ModeRow (&tab)[N], int ipar, int jmod, const char* line) {
  for (const ModeRow& r : tab)
    if (r.jmod == jmod && (jmod < 0 || ipar >= 0)) return r;
  fort_print({line, jmod, " ***"});
  fort_stop(1);
}

// What the four families differ in between the frame turns.
enum class Fam { Pion, Eta, Kaon, Photon };

using Dispatch = float (*)(const float&, const int&, const int&);

// The family's cross-section dispatcher.
Dispatch dispatcher(Fam fam) {
  if (fam == Fam::Eta) return rsseam.setcrs;
  if (fam == Fam::Kaon) return rsseam.skcrs;
  if (fam == Fam::Photon) return rsseam.sgcrs;
  return rsseam.spicrs;
}

// Cross section (1e-38 cm^2) above which the Fermi loop takes a target
// momentum.
constexpr float kOpen = 1e-5f;

// Largest effective neutrino energy (GeV) a pass of the Fermi loop gives at
// neutrino energy E: against a nucleon at pfmax moving head-on, with Fermi
// motion (FERMI), else E.
double loop_top(float e, bool fermi) {
  return fermi ? fermi_top_energy(e, 0.94, nenupr.pfmax) : static_cast<double>(e);
}

// True when the passes of the loop open the channel at neutrino energy E:
// with Fermi motion, the dispatcher above kOpen and the family's sampler
// making a point (rsdtreach) at (1 - kFermiReachMargin) times the largest
// effective energy, which nucleons of a finite part of the Fermi sphere
// reach (closer to the top only a sliver does, at 0.05 to 4 s an event);
// without, both at E itself (one pass).  The tables do not fall to kOpen
// again above an energy where they exceed it.
bool loop_reach(Fam fam, Dispatch d, int ipar, int itype, int chan, float e, bool fermi) {
  const double top = loop_top(e, fermi);
  const float below = fermi ? static_cast<float>(top * (1.0 - kFermiReachMargin)) : e;
  return d(below, ipar, itype) > kOpen &&
         rsdtreach(static_cast<int>(fam) + kRsFamPion, chan, ipar, below);
}

// The boost wrapper: into the nucleon rest frame, the sampler, back out.
void boost_wrap(Fam fam, int imode, int inlep, float e, float (&pnuc)[3], float (&plep)[3],
                float (&pmes)[3], float (&pbar)[3], int& ierr) {
  ierr = 0;
  const int f = imode > 10 ? imode - 10 : imode;
  const bool cc = fam == Fam::Pion ? f <= 3 : f == 1;
  const float m = cc ? rslepmass(inlep) : 0.0f;
  float mmes = 0.14f, mbar = 0.94f;
  if (fam == Fam::Eta) mmes = 0.55f;
  if (fam == Fam::Kaon) mmes = 0.495f, mbar = 1.116f;
  if (fam == Fam::Photon) mmes = 0.0f;

  float k[3] = {0.0f, 0.0f, e};
  const float p = std::sqrt(pnuc[0] * pnuc[0] + pnuc[1] * pnuc[1] + pnuc[2] * pnuc[2]);
  const float en = std::sqrt(p * p + kM2);
  float d[3] = {1.0f, 0.0f, 0.0f};
  float gam = 1.0f;
  if (p >= 1e-5f) {
    float b2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
      d[i] = -pnuc[i] / p;
      b2 += (pnuc[i] / en) * (pnuc[i] / en);
    }
    gam = 1.0f / std::sqrt(1.0f - b2);
  } else {
    pnuc[0] = pnuc[1] = pnuc[2] = 0.0f;
  }
  mcvecbst(k, 0.0f, d, gam);
  // Angles of the boosted neutrino.  The polar sine and the azimuth come
  // from the transverse components: 1 - cos^2 in single precision leaves
  // only rounding near the axis, and the azimuth must stay a rotation.
  const float kt = std::sqrt(k[0] * k[0] + k[1] * k[1]);
  const float es = std::sqrt(kt * kt + k[2] * k[2]);
  const float ct = k[2] / es;
  const float st = kt / es;
  float cp = 1.0f, sp = 0.0f;
  if (st > 1e-5f) {
    cp = k[0] / kt;
    sp = k[1] / kt;
  }
  float l[3] = {0.0f, 0.0f, 0.0f}, me[3] = {0.0f, 0.0f, 0.0f}, b[3] = {0.0f, 0.0f, 0.0f};
  switch (fam) {
  case Fam::Pion:
    rsdt33(imode, inlep, es, l, me, b);
    break;
  case Fam::Eta:
    rsdt33e(imode, inlep, es, l, me, b, ierr);
    break;
  case Fam::Kaon:
    rsdt33k(imode, inlep, es, l, me, b, ierr);
    break;
  case Fam::Photon:
    rsdt33g(imode, inlep, es, l, me, b);
    break;
  }
  rs3drt(l, st, ct, sp, cp);
  rs3drt(me, st, ct, sp, cp);
  rs3drt(b, st, ct, sp, cp);
  for (float& x : d) x = -x;
  mcvecbst(l, m, d, gam);
  mcvecbst(me, mmes, d, gam);
  mcvecbst(b, mbar, d, gam);
  for (int i = 0; i < 3; ++i) {
    plep[i] = l[i];
    pmes[i] = me[i];
    pbar[i] = b[i];
  }
}

// The whole front end.  FERMI: draw a target momentum (bound nucleon and
// not a tau neutrino); PAULI: apply the Pauli test and, for pions, the
// Delta decay without a pion.
void front_end(Fam fam, const ModeRow& row, int ipar, float e, const float (&dir)[3], int& ierr) {
  ierr = 0;
  nework.numne = 5;
  nework.ipne[0] = ipar;
  for (int i = 0; i < 3; ++i) nework.pne[0][i] = e * dir[i];

  const bool bound = posinnuc.ibound == 1;
  const bool fermi = bound && ipar != 16 && ipar != -16;
  const Dispatch dispatch = dispatcher(fam);

  // Target momentum until the channel is open at the effective energy (the
  // cross section above kOpen and the sampler's reach); an energy that no
  // target momentum opens it at fails at once.  Without a Fermi momentum
  // every pass gives the same effective energy: one pass.
  bool found = false;
  const bool reach = loop_reach(fam, dispatch, ipar, row.itype, row.chan, e, fermi);
  if (!reach) nework.pne[1][0] = nework.pne[1][1] = nework.pne[1][2] = 0.0f;
  const long passes = !reach ? 0 : (fermi ? rsseam.passes : 1);
  for (long pass = 0; pass < passes && !found; ++pass) {
    runctl_poll();
    float p = 0.0f;
    if (fermi) {
      float pm;
      int iwav;
      nefrmmom(pm, iwav);
      p = pm / 1000.0f;
    }
    float u[3];
    rndir(u);
    float tot[3];
    for (int i = 0; i < 3; ++i) {
      nework.pne[1][i] = p * u[i];
      tot[i] = nework.pne[1][i] + nework.pne[0][i];
    }
    const float en = std::sqrt(p * p + kM2);
    const float tmpeee =
        ((en + e) * (en + e) - (tot[0] * tot[0] + tot[1] * tot[1] + tot[2] * tot[2]) - kM2) * 0.5f /
        0.94f;
    // Open where the cross section exceeds kOpen and the sampler makes a
    // point.
    const float sig = dispatch(tmpeee, ipar, row.itype);
    found = sig > kOpen && rsdtreach(static_cast<int>(fam) + kRsFamPion, row.chan, ipar, tmpeee);
  }

  const int lep = ipar + row.dlep;
  const int codes[5] = {ipar, row.target, lep, row.baryon, row.meson};
  const int org[5] = {0, 0, 1, 2, 2};
  const int flg[5] = {-1, -1, row.lepflag, 0, 0};
  for (int i = 0; i < 5; ++i) {
    nework.ipne[i] = codes[i];
    nework.iorgne[i] = org[i];
    nework.iflgne[i] = flg[i];
  }
  nework.modene = row.jmod;
  if (lep != ipar) nework.icrnne[2] = 1;
  nework.icrnne[3] = 1;
  nework.icrnne[4] = 1;
  if (!found) {
    // No target momentum opened the channel: the driver gives the event up.
    for (int i = 2; i < 5; ++i) nework.pne[i][0] = nework.pne[i][1] = nework.pne[i][2] = 0.0f;
    ierr = 1;
    return;
  }

  // Frame with the neutrino along +z.
  const float costh = dir[2];
  // Polar sine from the transverse components (exact near the axis).
  const float sinth = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
  float cosph, sinph;
  if (std::fabs(dir[0]) > 1e-6f) {
    const float phi = std::atan2(dir[1], dir[0]);
    cosph = std::cos(phi);
    sinph = std::sin(phi);
  } else {
    cosph = 0.0f;
    sinph = std::fabs(dir[1]) > 1e-5f ? dir[1] / std::fabs(dir[1]) : 1.0f;
  }
  const float one = 1.0f, zero = 0.0f, msinph = -sinph, msinth = -sinth;
  float pnuc[3], plep[3], pmes[3], pbar[3];
  rsrotvec(nework.pne[1], pnuc, one, zero, cosph, msinph);
  rsrotvec(pnuc, pnuc, costh, msinth, one, zero);
  boost_wrap(fam, row.chan, ipar, e, pnuc, plep, pmes, pbar, ierr);

  const bool pauli = bound && (fam == Fam::Pion || fam == Fam::Photon);
  if (pauli) {
    const float pb = std::sqrt(pbar[0] * pbar[0] + pbar[1] * pbar[1] + pbar[2] * pbar[2]);
    if (pb <= nenupr.pfsurf) {
      for (int i = 2; i < 5; ++i) {
        nework.iflgne[i] = 5;
        nework.icrnne[i] = 0;
      }
    }
  }
  rsrotvec(plep, nework.pne[2], costh, sinth, cosph, sinph);
  rsrotvec(pbar, nework.pne[3], costh, sinth, cosph, sinph);
  rsrotvec(pmes, nework.pne[4], costh, sinth, cosph, sinph);

  if (bound && fam == Fam::Pion) {
    if (rlu() <= 0.2f) {
      fort_line("RSSPIVCT : DELTA NON-PI DECAY in nuclear");
      nework.ipne[4] = 200000;
      nework.iflgne[4] = 7;
      nework.icrnne[3] = 0;
      nework.icrnne[4] = 0;
    }
  }
}

} // namespace

void rsdist(const int& imode, const int& inlep, const float& e, float (&pnuc)[3], float (&plep)[3],
            float (&pmes)[3], float (&pbar)[3]) {
  int ierr;
  boost_wrap(Fam::Pion, imode, inlep, e, pnuc, plep, pmes, pbar, ierr);
}

void rsdiste(const int& imode, const int& inlep, const float& e, float (&pnuc)[3], float (&plep)[3],
             float (&pmes)[3], float (&pbar)[3], int& ierr) {
  boost_wrap(Fam::Eta, imode, inlep, e, pnuc, plep, pmes, pbar, ierr);
}

void rsdistk(const int& imode, const int& inlep, const float& e, float (&pnuc)[3], float (&plep)[3],
             float (&pmes)[3], float (&pbar)[3], int& ierr) {
  boost_wrap(Fam::Kaon, imode, inlep, e, pnuc, plep, pmes, pbar, ierr);
}

void rsdistg(const int& imode, const int& inlep, const float& e, float (&pnuc)[3], float (&plep)[3],
             float (&pmes)[3], float (&pbar)[3]) {
  int ierr;
  boost_wrap(Fam::Photon, imode, inlep, e, pnuc, plep, pmes, pbar, ierr);
}

void rsspivct(const int& ipar, const int& jmod, const float& e, const float (&dir)[3], int& ierr) {
  const ModeRow& row =
      find_mode(kPionModes, ipar, jmod, "RSSPIVCT:*** Invalid JMOD(Interaction Code):JMOD=");
  front_end(Fam::Pion, row, ipar, e, dir, ierr);
}

void rssetvct(const int& ipar, const int& jmod, const float& e, const float (&dir)[3], int& ierr) {
  const ModeRow& row =
      find_mode(kEtaModes, ipar, jmod, "RSSETVCT:*** Invalid JMOD(Interaction Code):JMOD=");
  front_end(Fam::Eta, row, ipar, e, dir, ierr);
}

void rsskvct(const int& ipar, const int& jmod, const float& e, const float (&dir)[3], int& ierr) {
  const ModeRow& row =
      find_mode(kKaonModes, ipar, jmod, "RSSETVCT:*** Invalid JMOD(Interaction Code):JMOD=");
  front_end(Fam::Kaon, row, ipar, e, dir, ierr);
}

void rssgvct(const int& ipar, const int& jmod, const float& e, const float (&dir)[3], int& ierr) {
  const ModeRow& row =
      find_mode(kPhotonModes, ipar, jmod, "RSSGAMVCT:*** Invalid JMOD(Interaction Code):JMOD=");
  front_end(Fam::Photon, row, ipar, e, dir, ierr);
}

bool rsfront_reach(const int& ifam, const int& ipar, const int& itype, const float& e) {
  // Family and mode table by kRsFamPion .. kRsFamPhoton.
  const struct {
    Fam fam;
    const ModeRow* rows;
    std::size_t n;
  } fams[] = {{Fam::Pion, kPionModes, std::size(kPionModes)},
              {Fam::Eta, kEtaModes, std::size(kEtaModes)},
              {Fam::Kaon, kKaonModes, std::size(kKaonModes)},
              {Fam::Photon, kPhotonModes, std::size(kPhotonModes)}};
  if (ifam < kRsFamPion || ifam > kRsFamPhoton) return false;
  const auto& f = fams[ifam - kRsFamPion];
  for (std::size_t i = 0; i < f.n; ++i) {
    const ModeRow& r = f.rows[i];
    if (r.itype != itype) continue;
    // A bound nucleon of the channel's kind reaches furthest; only a target
    // whose nucleons of that kind are all free protons has E alone.
    const bool proton = r.target == 2212;
    const int nbound = proton ? vesktarget.numbndp : vesktarget.numbndn;
    const bool free_only = nbound == 0 && proton && vesktarget.numfrep > 0;
    const bool fermi = !free_only && ipar != 16 && ipar != -16;
    return loop_reach(f.fam, dispatcher(f.fam), ipar, itype, r.chan, e, fermi);
  }
  return false;
}
