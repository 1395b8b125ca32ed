// Total cross sections of the resonance channels: the four dispatchers
// (rsspicrs, rssetcrs, rsskcrs, rssgcrs) and the twelve table routines,
// linear interpolation in the compiled tables, 1e-38 cm^2 per nucleon.
#include "resonance/resonance.h"

#include "deps/cern/fortran.h"

namespace {

// Interaction type -> internal channel; 99 marks a type that does not exist.
constexpr int kConvPion[18] = {1, 2, 3, 11, 12, 13, 99, 99, 99, 99, 6, 4, 7, 5, 16, 14, 17, 15};
// Three of the dispatchers share this map: only types 1, 2 and 11 to 14 are valid, and they give
// channels 1 to 3 and 11 to 13, which fit the three-channel tables.
constexpr int kConvMeson[14] = {1, 11, 99, 99, 99, 99, 99, 99, 99, 99, 3, 2, 13, 12};

// Row of internal channel IMODE in a table of NCH neutrino channels, or -1.
inline int row_of(int imode, int nch) {
  // Channels 1..NCH take rows 0..NCH-1, and channels 11..10+NCH take rows NCH..2NCH-1. For
  // example, with NCH = 7, channel 3 gives row 2 and channel 12 gives row 8.
  if (imode >= 1 && imode <= nch) return imode - 1;
  if (imode >= 11 && imode <= 10 + nch) return nch + imode - 11;
  return -1;
}

// Linear interpolation of the row T (N grid energies ETBL) at E, /10.
float lookup(const float* etbl, int n, const float* t, float e) {
  // At or above the last grid energy the last value is held. This also makes sure the scan below
  // stops before it runs past the grid.
  if (e >= etbl[n - 1]) return t[n - 1] / 10.0f;
  int i = 0;
  while (e >= etbl[i]) ++i;
  // Below the first grid energy the cross section is zero.
  if (i == 0) return 0.0f;
  // With grid points 1 and 2, E = 1.25 and table values 10 and 20, f = 0.25 and the result is (10
  // + 2.5)/10 = 1.25.
  const float f = (e - etbl[i - 1]) / (etbl[i] - etbl[i - 1]);
  return (t[i - 1] + f * (t[i] - t[i - 1])) / 10.0f;
}

// TAB is indexed [flavour][0 for sigma, 1 for sigma3][row][grid energy], with 2*NCH rows and N
// points that match ETBL.
template <int NCH, int N>
void table(const float (&tab)[3][2][2 * NCH][N], const float* etbl, int flavour, int imode, float e,
           bool taucut, float& sigma, float& sigma3) {
  const int row = row_of(imode, NCH);
  // An unknown channel, or an energy under 3.92 when TAUCUT is set, gives zero for both outputs.
  if (row < 0 || (taucut && e < 3.92f)) {
    sigma = sigma3 = 0.0f;
    return;
  }
  sigma = lookup(etbl, N, tab[flavour][0][row], e);
  sigma3 = lookup(etbl, N, tab[flavour][1][row], e);
}

using TableFn = void (*)(const int&, const float&, float&, float&);

// Checks ITYPE, then checks that the sign of IPAR agrees with the channel, then picks the table
// routine from |IPAR|. When |IPAR| is not 12, 14 or 16, no routine runs and the result stays 0.
float dispatch(const float& e, const int& ipar, const int& itype, const int* conv, int nvalid,
               const char* invalid, const char* mismatch, TableFn fe, TableFn fm, TableFn ft) {
  // An ITYPE outside 1..NVALID, or one mapped to 99, prints the message and stops the program.
  if (itype < 1 || itype > nvalid || conv[itype - 1] == 99) {
    fort_print({invalid, itype, " ***"});
    fort_stop(1);
  }
  const int ch = conv[itype - 1];
  // A positive IPAR needs a channel below 10 and a negative one needs a channel above 10. On a
  // mismatch the routine prints and returns 0 without stopping.
  if ((ipar > 0 && ch > 10) || (ipar < 0 && ch < 10)) {
    fort_print({mismatch, ipar, ":ITYPE=", itype});
    return 0.0f;
  }
  float sigma = 0.0f, sigma3 = 0.0f;
  const int apar = ipar < 0 ? -ipar : ipar;
  if (apar == 12)
    fe(ch, e, sigma, sigma3);
  else if (apar == 14)
    fm(ch, e, sigma, sigma3);
  else if (apar == 16)
    ft(ch, e, sigma, sigma3);
  return sigma;
}

} // namespace

// Flavour index 0, 1 and 2 of each table family matches the routine that dispatch calls for |IPAR|
// 12, 14 and 16. Only the two tau routines with the pion-grid tables set the 3.92 cut.
void rstcrs(const int& imode, const float& e, float& sigma, float& sigma3) {
  table<7, 24>(rs_tab_pion, rs_etbl_pion, 0, imode, e, false, sigma, sigma3);
}
void rstcrsm(const int& imode, const float& e, float& sigma, float& sigma3) {
  table<7, 24>(rs_tab_pion, rs_etbl_pion, 1, imode, e, false, sigma, sigma3);
}
void rstcrst(const int& imode, const float& e, float& sigma, float& sigma3) {
  table<7, 24>(rs_tab_pion, rs_etbl_pion, 2, imode, e, true, sigma, sigma3);
}
void rstcrset(const int& imode, const float& e, float& sigma, float& sigma3) {
  table<3, 23>(rs_tab_eta, rs_etbl_eta, 0, imode, e, false, sigma, sigma3);
}
void rstcrsetm(const int& imode, const float& e, float& sigma, float& sigma3) {
  table<3, 23>(rs_tab_eta, rs_etbl_eta, 1, imode, e, false, sigma, sigma3);
}
void rstcrsett(const int& imode, const float& e, float& sigma, float& sigma3) {
  table<3, 23>(rs_tab_eta, rs_etbl_eta, 2, imode, e, false, sigma, sigma3);
}
// The kaon tables use the eta energy grid.
void rstcrsk(const int& imode, const float& e, float& sigma, float& sigma3) {
  table<3, 23>(rs_tab_kaon, rs_etbl_eta, 0, imode, e, false, sigma, sigma3);
}
void rstcrskm(const int& imode, const float& e, float& sigma, float& sigma3) {
  table<3, 23>(rs_tab_kaon, rs_etbl_eta, 1, imode, e, false, sigma, sigma3);
}
void rstcrskt(const int& imode, const float& e, float& sigma, float& sigma3) {
  table<3, 23>(rs_tab_kaon, rs_etbl_eta, 2, imode, e, false, sigma, sigma3);
}
// The photon tables use the pion energy grid.
void rstcrsg(const int& imode, const float& e, float& sigma, float& sigma3) {
  table<3, 24>(rs_tab_photon, rs_etbl_pion, 0, imode, e, false, sigma, sigma3);
}
void rstcrsgm(const int& imode, const float& e, float& sigma, float& sigma3) {
  table<3, 24>(rs_tab_photon, rs_etbl_pion, 1, imode, e, false, sigma, sigma3);
}
void rstcrsgt(const int& imode, const float& e, float& sigma, float& sigma3) {
  table<3, 24>(rs_tab_photon, rs_etbl_pion, 2, imode, e, true, sigma, sigma3);
}

// Only the pion map covers 18 types; types 7 to 10 are invalid here.
float rsspicrs(const float& e, const int& ipar, const int& itype) {
  return dispatch(e, ipar, itype, kConvPion, 18,
                  "RSSPICRS:*** Invalid ITYPE(Interaction Code):ITYPE=",
                  "Pi Interaction mode mismatch:IPAR=", rstcrs, rstcrsm, rstcrst);
}
float rssetcrs(const float& e, const int& ipar, const int& itype) {
  return dispatch(e, ipar, itype, kConvMeson, 14,
                  "RSSETCRS:*** Invalid ITYPE(Interaction Code):ITYPE=",
                  "ETA Interaction mode mismatch:IPAR=", rstcrset, rstcrsetm, rstcrsett);
}
float rsskcrs(const float& e, const int& ipar, const int& itype) {
  return dispatch(e, ipar, itype, kConvMeson, 14,
                  "RSSKCRS:*** Invalid ITYPE(Interaction Code):ITYPE=",
                  "Interaction mode mismatch:IPAR=", rstcrsk, rstcrskm, rstcrskt);
}
float rssgcrs(const float& e, const int& ipar, const int& itype) {
  return dispatch(e, ipar, itype, kConvMeson, 14,
                  "RSSGCRS:*** Invalid ITYPE(Interaction Code):ITYPE=",
                  "Pi Interaction mode mismatch:IPAR=", rstcrsg, rstcrsgm, rstcrsgt);
}
