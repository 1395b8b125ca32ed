// Event-record maintenance: clearing, the primary-to-event-vector copy,
// closing and appending entries.
#include "core/base/vector.h"

#include <cstring>

#include "core/base/mass.h"
#include "core/base/records.h"

void neclrwrk() { std::memset(&nework, 0, sizeof nework); }

void vcclcm() {
  std::memset(&vcwork, 0, sizeof vcwork);
  std::memset(&vcvrtx, 0, sizeof vcvrtx);
}

void neclpos() {
  posinnuc.ibound = -1;
  for (auto& p : posinnuc.posnuc) p[0] = p[1] = p[2] = kPosUnset;
}

void necpnewk(const float pos[3]) {
  // POS is copied first, so the writes into vcwork below cannot change the vertex read from it,
  // even if POS points into those records.
  const float v[3] = {pos[0], pos[1], pos[2]};
  vcwork.nvc = nework.numne;
  for (int j = 0; j < 3; ++j) vcwork.posvc[j] = v[j];
  for (int i = 0; i < nework.numne; ++i) {
    vcwork.ipvc[i] = nework.ipne[i];
    mcmass(nework.ipne[i], vcwork.amasvc[i]);
    // Momenta are scaled from GeV to MeV: a 0.3 GeV component becomes 300.
    for (int j = 0; j < 3; ++j) vcwork.pvc[i][j] = 1000.0f * nework.pne[i][j];
    vcwork.iorgvc[i] = nework.iorgne[i];
    vcwork.iflgvc[i] = nework.iflgne[i];
    vcwork.icrnvc[i] = nework.icrnne[i];
    vcwork.timvc[i] = 0.0f;
    for (int j = 0; j < 3; ++j) vcwork.posivc[i][j] = v[j];
    vcwork.ivtivc[i] = 1;
    // Entries with these statuses get their final position at the vertex as well; any other status
    // leaves posfvc and ivtfvc as they were.
    const int s = nework.iflgne[i];
    if (s == -1 || s == 1 || s == 3 || s == 4 || s == 5) {
      for (int j = 0; j < 3; ++j) vcwork.posfvc[i][j] = v[j];
      vcwork.ivtfvc[i] = 1;
    }
  }
  vcvrtx.nvtxvc = 1;
  for (int j = 0; j < 3; ++j) vcvrtx.pvtxvc[0][j] = v[j];
  vcvrtx.iflvvc[0] = 1;
  vcvrtx.iparvc[0] = 0;
  vcvrtx.timvvc[0] = 0.0f;
}

void vcclose(int i, int istat) {
  const int k = i - 1;
  vcwork.iflgvc[k] = istat;
  vcwork.icrnvc[k] = 0;
  for (int j = 0; j < 3; ++j) vcwork.posfvc[k][j] = vcwork.posvc[j];
  vcwork.ivtfvc[k] = 1;
}

int vcappend(int ip, const float p[3], int iorg) {
  // When the vector is full, 0 is returned before anything is written.
  if (vcwork.nvc >= kMaxEntries) return 0;
  const int k = vcwork.nvc;
  vcwork.ipvc[k] = ip;
  mcmass(ip, vcwork.amasvc[k]);
  for (int j = 0; j < 3; ++j) vcwork.pvc[k][j] = p[j];
  vcwork.iorgvc[k] = iorg;
  vcwork.iflgvc[k] = 0;
  vcwork.icrnvc[k] = 1;
  for (int j = 0; j < 3; ++j) vcwork.posivc[k][j] = vcwork.posvc[j];
  vcwork.ivtivc[k] = 1;
  // The count grows by one, and that count is also the new entry's 1-based number.
  vcwork.nvc = k + 1;
  return k + 1;
}
