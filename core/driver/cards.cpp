// Card files: the interaction and event-loop readers.
#include "core/driver/cards.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/cardextract.h"
#include "core/base/mass.h"
#include "core/driver/modsel.h"
#include "core/qe/qe.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/target.h"
#include "deps/cern/ffread.h"
#include "deps/cern/fortran.h"
#include "nucleus/transport.h"

namespace {

int g_irandflg = 0; // RAND: 0 seeds from the seed file, else from pid and time

// Largest card values the generator is built for: Fermi momenta (GeV/c),
// nuclear potentials (GeV), scale factors, nucleon counts, and the
// neutrino energy (GeV): the coherent rejection bounds and the resonance
// tables end at 1000 GeV, so the energy must stay below it.
constexpr float kMaxFermi = 0.5f;
constexpr float kMaxPotential = 0.5f;
constexpr float kMaxFactor = 1000.0f;
constexpr int kMaxNucleons = 1000;
constexpr float kTopEnergy = 1000.0f;
const char* const kMomentumNeed = "a momentum below 1e6 MeV/c (the tables end at 1000 GeV)";

// Neutrino energy (GeV) of momentum P (MeV/c) along DIR, in the arithmetic
// of the event (nevecpnu, then nevent).
float neutrino_energy(const float dir[3], float p) {
  float pg[3];
  for (int j = 0; j < 3; ++j) pg[j] = 0.001f * (dir[j] * p);
  return std::sqrt(pg[0] * pg[0] + pg[1] * pg[1] + pg[2] * pg[2]);
}

} // namespace

void necard() {
  float amn;
  mcmassgv(2112, amn);

  veskcard.nefrmflg = 0;
  veskcard.nepauflg = 0;
  veskcard.nenefo16 = 0;
  veskcard.nemodflg = 0;
  for (int i = 0; i < kModeSlots; ++i) veskcard.crsvesk[i] = veskcard.crsveskb[i] = 0.0f;
  g_irandflg = 0;
  veskcoh.necohepi = 0;
  veskdis.nepdf = 12;
  veskdis.nebodek = 1;
  nenupr.pfsurf = 0.225f;
  nenupr.pfmax = 0.225f;
  nenupr.vnufin = -0.0f;
  nenupr.iformlen = 1;
  veskcard.itauflgcore = 0;
  vesktarget.numbndn = 8;
  vesktarget.numbndp = 8;
  vesktarget.numfrep = 2;
  vesktarget.numatom = 16;
  neffpr.fefqe = neffpr.fefinel = neffpr.fefabs = neffpr.fefcoh = 1.0f;

  const std::string extract = card_group_extract(
      "VESK", "NECARD",
      "======= CONFIGURATION FOR INTERACTIONS =======", "VESK card file you read is ", 128);

  ffinit(0);
  ffset("LINP", 91);
  ffset("SIZE", 9);
  ffkey("FERM", &veskcard.nefrmflg, 1, "INTEGER");
  ffkey("PAUL", &veskcard.nepauflg, 1, "INTEGER");
  ffkey("NEFF", &veskcard.nenefo16, 1, "INTEGER");
  ffkey("MODE", &veskcard.nemodflg, 1, "INTEGER");
  ffkey("COHEPI", &veskcoh.necohepi, 1, "INTEGER");
  ffkey("PDF", &veskdis.nepdf, 1, "INTEGER");
  ffkey("BODEK", &veskdis.nebodek, 1, "INTEGER");
  ffkey("CRS", veskcard.crsvesk, kModeSlots, "REAL");
  ffkey("CRSB", veskcard.crsveskb, kModeSlots, "REAL");
  ffkey("RAND", &g_irandflg, 1, "INTEGER");
  ffkey("PFSURF", &nenupr.pfsurf, 1, "REAL");
  ffkey("PFMAX", &nenupr.pfmax, 1, "REAL");
  // Initial-state potential: the kinetic energy at the default Fermi
  // surface (GeV), fixed before the cards so a PFSURF card leaves it.
  nenupr.vnuini = -(std::sqrt(amn * amn + nenupr.pfsurf * nenupr.pfsurf) - amn);
  ffkey("VNUINI", &nenupr.vnuini, 1, "REAL");
  ffkey("VNUFIN", &nenupr.vnufin, 1, "REAL");
  ffkey("IFORMLEN", &nenupr.iformlen, 1, "INTEGER");
  ffkey("NUMBNDN", &vesktarget.numbndn, 1, "INTEGER");
  ffkey("NUMBNDP", &vesktarget.numbndp, 1, "INTEGER");
  ffkey("NUMFREP", &vesktarget.numfrep, 1, "INTEGER");
  ffkey("NUMATOM", &vesktarget.numatom, 1, "INTEGER");
  ffkey("FEFQE", &neffpr.fefqe, 1, "REAL");
  ffkey("FEFINEL", &neffpr.fefinel, 1, "REAL");
  ffkey("FEFABS", &neffpr.fefabs, 1, "REAL");
  ffkey("FEFCOH", &neffpr.fefcoh, 1, "REAL");
  ffgo(extract, "VESK", card_file_name());

  fort_print({"NECARD : INPUTTED PARAMETER "});
  fort_print({"NECARD : FERM   = ", veskcard.nefrmflg});
  fort_print({"NECARD : PAUL   = ", veskcard.nepauflg});
  fort_print({"NECARD : NEFF   = ", veskcard.nenefo16});
  fort_print({"NECARD : MODE   = ", veskcard.nemodflg});
  fort_print({"NECARD : COHEPI = ", veskcoh.necohepi});
  fort_print({"NECARD : PDF    = ", veskdis.nepdf});
  fort_print({"NECARD : BODEK  = ", veskdis.nebodek});

  // Multi-pion and deep-inelastic tables exist for GRV94 (7) and GRV98 (12),
  // each uncorrected (0) and Bodek-Yang corrected (1).
  const bool pdf_ok = veskdis.nepdf == 7 || veskdis.nepdf == 12;
  const bool bodek_ok = veskdis.nebodek == 0 || veskdis.nebodek == 1;
  if (!pdf_ok || !bodek_ok) {
    fort_print({"NECARD : no cross-section tables for PDF = " + std::to_string(veskdis.nepdf) +
                " with BODEK = " + std::to_string(veskdis.nebodek) +
                "; tables exist for PDF 7 or 12 with BODEK 0 or 1 "
                "(94org, 94mod, 98org, 98mod)."});
    fort_stop(1);
  }

  // A forced mode that no slot has would be redrawn for ever.
  if (!nemodsel_valid_forced(veskcard.nemodflg)) {
    fort_print({"NECARD : MODE in the card was set to ", veskcard.nemodflg,
                " but this should be 0, -1 or the code of an interaction mode."});
    fort_stop(1);
  }

  if (veskcard.nemodflg == -1) {
    fort_print(
        {"NECARD : CRS  = ",   veskcard.crsvesk[0],  veskcard.crsvesk[1],  veskcard.crsvesk[2],
         veskcard.crsvesk[3],  veskcard.crsvesk[4],  veskcard.crsvesk[5],  veskcard.crsvesk[6],
         veskcard.crsvesk[7],  veskcard.crsvesk[8],  veskcard.crsvesk[9],  veskcard.crsvesk[10],
         veskcard.crsvesk[11], veskcard.crsvesk[12], veskcard.crsvesk[13], veskcard.crsvesk[14],
         veskcard.crsvesk[15], veskcard.crsvesk[16], veskcard.crsvesk[17], veskcard.crsvesk[18],
         veskcard.crsvesk[19], veskcard.crsvesk[20], veskcard.crsvesk[21], veskcard.crsvesk[22],
         veskcard.crsvesk[23], veskcard.crsvesk[24], veskcard.crsvesk[25], veskcard.crsvesk[26]});
    const float* b = veskcard.crsveskb;
    fort_print({"NECARD : CRSB = ",
                b[0],
                b[1],
                b[2],
                b[3],
                b[4],
                b[5],
                b[6],
                b[7],
                b[8],
                b[9],
                b[10],
                b[11],
                b[12],
                b[13],
                b[14],
                b[15],
                b[16],
                b[17],
                b[18],
                b[19],
                b[20],
                b[21],
                b[22],
                b[23],
                b[24],
                b[25],
                b[26]});
    // The factors weigh the cross sections: a negative one (or one that is
    // no number) makes the selection meaningless.
    for (int i = 0; i < kModeSlots; ++i) {
      const float f[2] = {veskcard.crsvesk[i], veskcard.crsveskb[i]};
      for (int k = 0; k < 2; ++k) {
        if (!(f[k] >= 0.0f)) {
          fort_print({std::string(k == 0 ? "NECARD : CRS(" : "NECARD : CRSB(") +
                          std::to_string(i + 1) + ") in the card was set to ",
                      f[k], " but a factor must be >= 0."});
          fort_stop(1);
        }
        if (f[k] > kMaxFactor)
          card_value_error("NECARD",
                           std::string(k == 0 ? "CRS(" : "CRSB(") + std::to_string(i + 1) + ")",
                           f[k], "a factor <= 1000");
      }
    }
    // Every slot weighed 0 leaves no interaction to choose.  The check
    // takes both lists: the factors are read before the neutrino is, and
    // xsectable tabulates neutrinos and antineutrinos alike.
    bool any = false;
    for (int i = 0; i < kModeSlots; ++i)
      any = any || (nemodsel_mode(14, i + 1) != 0 && veskcard.crsvesk[i] > 0.0f) ||
            (nemodsel_mode(-14, i + 1) != 0 && veskcard.crsveskb[i] > 0.0f);
    if (!any)
      card_file_error("NECARD", card_file_name(),
                      "gives MODE = -1 with every CRS and CRSB factor 0, but MODE = -1 needs a "
                      "factor > 0 on a slot that holds an interaction mode.");
  } else {
    for (int i = 0; i < kModeSlots; ++i) veskcard.crsvesk[i] = veskcard.crsveskb[i] = 1.0f;
  }

  if (g_irandflg == 0) {
    fort_print({"NECARD :Read RANDOM number from FILE"});
    nerdseed();
  } else {
    fort_print({"NECARD :Generating RANDOM SEED"});
    negenseed();
  }

  fort_print({"======= CONFIGURATION FOR TARGET MATERIAL ======="});
  fort_print({"NECARD : NUMBNDN = ", vesktarget.numbndn});
  fort_print({"NECARD : NUMBNDP = ", vesktarget.numbndp});
  fort_print({"NECARD : NUMFREP = ", vesktarget.numfrep});
  fort_print({"NECARD : NUMATOM = ", vesktarget.numatom});
  fort_print({"NECARD : PFSURF = ", nenupr.pfsurf});
  fort_print({"NECARD : PFMAX  = ", nenupr.pfmax});
  fort_print({"NECARD : VNUINI = ", nenupr.vnuini});
  fort_print({"NECARD : VNUFIN = ", nenupr.vnufin});
  fort_print({"NECARD : IFORMLEN = ", nenupr.iformlen});
  fort_print({"NECARD : FEFQE   = ", neffpr.fefqe});
  fort_print({"NECARD : FEFINEL = ", neffpr.fefinel});
  fort_print({"NECARD : FEFABS  = ", neffpr.fefabs});
  fort_print({"NECARD : FEFCOH  = ", neffpr.fefcoh});

  // Values no table or loop of the generator reaches: the run stops with
  // one line naming the card file and the card (the sampling, the
  // transport tables and the event loop take every value below).
  struct RealCard {
    const char* key;
    float value, lo, hi;
    bool lo_open;
    const char* need;
  };
  // The bound quasi-elastic and neutral-current elastic cross sections are
  // interpolated in the Fermi-surface momenta of their table and are 0
  // outside it: no such event could be chosen (a forced one never ends).
  if (!fnelspau_covers(nenupr.pfsurf)) {
    char need[160];
    std::snprintf(need, sizeof need,
                  "a Fermi momentum from %g to below %g (GeV/c) as the card gives it, the range of the "
                  "quasi-elastic table ccqe_xsec_ma1.2.dat",
                  static_cast<double>(qe_detail::table_pfsurf(0)),
                  static_cast<double>(qe_detail::table_pfsurf(kQeColumns - 1)));
    card_value_error("NECARD", "PFSURF", nenupr.pfsurf, need);
  }
  const RealCard reals[] = {
      {"PFMAX", nenupr.pfmax, 0.0f, kMaxFermi, true, "a Fermi momentum > 0 and <= 0.5 (GeV/c)"},
      {"VNUINI", nenupr.vnuini, -kMaxPotential, kMaxPotential, false,
       "a potential between -0.5 and 0.5 (GeV)"},
      {"VNUFIN", nenupr.vnufin, -kMaxPotential, kMaxPotential, false,
       "a potential between -0.5 and 0.5 (GeV)"},
      {"FEFQE", neffpr.fefqe, 0.0f, kMaxFactor, false, "a factor >= 0 and <= 1000"},
      {"FEFINEL", neffpr.fefinel, 0.0f, kMaxFactor, false, "a factor >= 0 and <= 1000"},
      {"FEFABS", neffpr.fefabs, 0.0f, kMaxFactor, false, "a factor >= 0 and <= 1000"},
      {"FEFCOH", neffpr.fefcoh, 0.0f, kMaxFactor, false, "a factor >= 0 and <= 1000"},
  };
  for (const RealCard& c : reals) {
    const bool low_ok = c.lo_open ? c.value > c.lo : c.value >= c.lo;
    if (!(low_ok && c.value <= c.hi))
      card_value_error("NECARD", c.key, c.value, c.need);
  }

  const struct {
    const char* key;
    int value;
  } counts[4] = {{"NUMBNDN", vesktarget.numbndn},
                 {"NUMBNDP", vesktarget.numbndp},
                 {"NUMFREP", vesktarget.numfrep},
                 {"NUMATOM", vesktarget.numatom}};
  for (const auto& c : counts) {
    if (c.value < 0) {
      fort_print({std::string("NECARD : ") + c.key + " in the card was set to ", c.value,
                  " but a nucleon count must be >= 0."});
      fort_stop(1);
    }
  }

  nesettarg();
  // The densities are those of 12C, 16O, 40Ar and 56Fe; another mass number
  // would give the pion tables and nucleon weights a nucleus that is not there.
  const int z = vesktarget.numbndp;
  const int a = z == 6 ? 12 : (z == 8 ? 16 : (z == 18 ? 40 : 56));
  if (vesktarget.numatom != a)
    card_file_error("NECARD", card_file_name(),
                    "gives NUMATOM = " + std::to_string(vesktarget.numatom) +
                        " for NUMBNDP = " + std::to_string(z) + "; this nucleus needs NUMATOM = " +
                        std::to_string(a));
  // More bound neutrons than the nucleus holds make the transport's neutron
  // share N/A exceed 1; fewer (down to none) run.
  if (vesktarget.numbndn > a - z)
    card_file_error("NECARD", card_file_name(),
                    "gives NUMBNDN = " + std::to_string(vesktarget.numbndn) + " for NUMBNDP = " +
                        std::to_string(z) + "; this nucleus holds at most " + std::to_string(a - z) +
                        " neutrons");
  // Every count bounded, so that the target's sums stay far inside 32 bits
  // (only NUMFREP is not bounded by the nucleus already).
  for (const auto& c : counts)
    if (c.value > kMaxNucleons) card_int_error("NECARD", c.key, c.value, "a nucleon count <= 1000");
  nrsettarg();
  nrcard();
}

void necardev() {
  nevccard = NevccardRecord{};

  const std::string extract =
      card_group_extract("EVCT", "NECARDEV", nullptr, "VESK(EVCT) card file you read is ", 128);

  ffinit(0);
  ffset("LINP", 91);
  ffset("SIZE", 10);
  ffkey("NEVT", &nevccard.nevtevct, 1, "INTEGER");
  ffkey("IDPT", &nevccard.idptevct, 1, "INTEGER");
  ffkey("MPOS", &nevccard.mposevct, 1, "INTEGER");
  ffkey("POS", nevccard.posevct, 3, "REAL");
  ffkey("RAD", &nevccard.radevct, 1, "REAL");
  ffkey("MDIR", &nevccard.mdirevct, 1, "INTEGER");
  ffkey("DIR", nevccard.direvct, 3, "REAL");
  ffkey("MPV", &nevccard.mpvevct, 1, "INTEGER");
  ffkey("PV", nevccard.pvevct, 2, "REAL");
  ffgo(extract, "EVCT", card_file_name());

  const NevccardRecord& c = nevccard;
  fort_print({"NECARDEV : INPUTTED PARAMETER "});
  fort_print({"NECARDEV : NEV  = ", c.nevtevct});
  if (c.nevtevct < 0) card_int_error("NECARDEV", "NEVT", c.nevtevct, "a number of events >= 0");

  const int id = c.idptevct;
  if (id != 12 && id != -12 && id != 14 && id != -14) {
    fort_print({"NECARDEV : IDPT in the card was set to ", id, " but this should be +-12, +-14."});
    fort_stop(1);
  }
  fort_print({"NECARDEV : IDPT = ", id});
  if (c.mposevct != 1 && c.mposevct != 2) {
    fort_print(
        {"NECARDEV : MPOSEVCT in the card was set to ", c.mposevct, " but this should be 1 or 2."});
    fort_stop(1);
  }
  fort_print({"NECARDEV : MPOS = ", c.mposevct});
  if (c.mposevct == 1) {
    fort_print({"NECARDEV : POS = ", c.posevct[0], c.posevct[1], c.posevct[2]});
    for (float x : c.posevct)
      if (!std::isfinite(x)) card_value_error("NECARDEV", "POS", x, "a finite vertex");
  } else {
    fort_print({"NECARDEV : RAD = ", c.radevct});
    // Vertices are drawn inside the disc: a negative radius leaves none.
    if (!(c.radevct >= 0.0f) || std::isinf(c.radevct)) {
      fort_print({"NECARDEV : RAD in the card was set to ", c.radevct,
                  " but MPOS = 2 needs a radius >= 0."});
      fort_stop(1);
    }
  }

  if (c.mdirevct != 1 && c.mdirevct != 2) {
    fort_print(
        {"NECARDEV : MDIREVCT in the card was set to ", c.mdirevct, " but this should be 1 or 2."});
    fort_stop(1);
  }
  fort_print({"NECARDEV : MDIR = ", c.mdirevct});
  if (c.mdirevct == 1) {
    fort_print({"NECARDEV : DIR = ", c.direvct[0], c.direvct[1], c.direvct[2]});
    const float d2 =
        c.direvct[0] * c.direvct[0] + c.direvct[1] * c.direvct[1] + c.direvct[2] * c.direvct[2];
    if (!(d2 > 0.0f) || std::isinf(d2)) {
      fort_print({"NECARDEV : DIR in the card has no usable length, but MDIR = 1 needs a "
                  "nonzero finite direction."});
      fort_stop(1);
    }
  }

  if (c.mpvevct == 1) {
    fort_print({"NECARDEV : MPV  = ", c.mpvevct});
    fort_print({"NECARDEV : PV  = ", c.pvevct[0]});
    if (!(c.pvevct[0] > 0.0f) || std::isinf(c.pvevct[0])) {
      fort_print({"NECARDEV : PV in the card was set to ", c.pvevct[0],
                  " but MPV = 1 needs a momentum > 0 (MeV/c)."});
      fort_stop(1);
    }
  } else if (c.mpvevct == 2) {
    fort_print({"NECARDEV : MPV  = ", c.mpvevct});
    fort_print({"NECARDEV : PV  =[", c.pvevct[0], ",", c.pvevct[1], "]"});
    const float lo = c.pvevct[0], hi = c.pvevct[1];
    if (!(lo >= 0.0f) || !(hi >= 0.0f) || (lo == 0.0f && hi == 0.0f) || std::isinf(lo) ||
        std::isinf(hi)) {
      fort_print({"NECARDEV : PV in the card was set to [", lo, ",", hi,
                  "] but MPV = 2 needs bounds >= 0, not both 0 (MeV/c)."});
      fort_stop(1);
    }
  } else {
    fort_print(
        {"NECARDEV : MPV in the card was set to ", c.mpvevct, " but this should be 1 or 2."});
    fort_stop(1);
  }
  // The neutrino momentum is PV times DIR as given (DIR is not normalised);
  // its energy, at the largest momentum the loop can draw, must stay inside
  // the tables.  MPV 2 draws (PV(2) - PV(1)) * r + PV(1) with r below 1,
  // never above its value at r = 1 (or PV(1) for a reversed range).
  float p = c.pvevct[0];
  if (c.mpvevct == 2) p = std::max(p, (c.pvevct[1] - c.pvevct[0]) * 1.0f + c.pvevct[0]);
  if (c.mdirevct == 1) {
    const float* d = c.direvct;
    const float e = neutrino_energy(d, p);
    if (!(e < kTopEnergy)) {
      if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] == 1.0f)
        card_value_error("NECARDEV", "PV", p, kMomentumNeed);
      card_value_error("NECARDEV", "PV times the length of DIR", 1000.0f * e, kMomentumNeed);
    }
  } else {
    // A random unit vector is one only to a few roundings: 2^-20 is left
    // for them.
    const float x[3] = {1.0f, 0.0f, 0.0f};
    if (!(neutrino_energy(x, p) * (1.0f + 0x1.0p-20f) < kTopEnergy))
      card_value_error("NECARDEV", "PV", p, kMomentumNeed);
  }
}
