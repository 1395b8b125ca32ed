// Writes 10^5 synthetic events of 10 particles through the ROOT output
// layer (listings off) and reports events per second and bytes per event.
// Usage: bench_rootwrite [events] [file]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/base/records.h"
#include "deps/root/TFile.h"
#include "veskclass/veskfill.h"

namespace {

// Fills the shared records with a ten-particle event that depends only on e, for veskfill to read.
void fillEvent(int e) {
  const int n = 10;
  // modene cycles through 1 to 50.
  nework.modene = 1 + e % 50;
  nework.numne = 4;
  vcwork.nvc = n;
  posinnuc.ibound = 1;
  for (int i = 0; i < n; ++i) {
    // Particle 0 has code 14 and particle 1 has code 2112; the rest are 211, and only particle 0
    // is massless.
    vcwork.ipvc[i] = i < 2 ? (i == 0 ? 14 : 2112) : 211;
    vcwork.amasvc[i] = i == 0 ? 0.0f : 139.57f;
    // A component is (31e + 7i + j) % 1000, so e = 1, i = 2, j = 0 gives 45.
    for (int j = 0; j < 3; ++j) vcwork.pvc[i][j] = static_cast<float>((e * 31 + i * 7 + j) % 1000);
    vcwork.iorgvc[i] = i < 2 ? 0 : 1;
    vcwork.iflgvc[i] = i < 2 ? -1 : 0;
    vcwork.icrnvc[i] = i < 2 ? 0 : 1;
    vcwork.ivtivc[i] = 1;
    for (int j = 0; j < 3; ++j) posinnuc.posnuc[i][j] = 0.1f * static_cast<float>(i + j);
  }
  vcvrtx.nvtxvc = 1;
  for (int j = 0; j < 3; ++j) vcvrtx.pvtxvc[0][j] = static_cast<float>(e % 100);
  vcvrtx.timvvc[0] = 0;
}

} // namespace

int main(int argc, char** argv) {
  int nev = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::string file = argc > 2 ? argv[2] : "bench_rootwrite.root";
  vesktarget.numatom = 16;
  vesktarget.numbndp = 8;
  veskfill_set_listing(0);
  // The announcements and the per-event version block go to /dev/null.
  std::fflush(stdout);
  // stdout is switched at the descriptor level after a flush; saved keeps the original so that it
  // can be restored afterwards.
  int saved = dup(1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  auto t0 = std::chrono::steady_clock::now();
  // The timing covers opening, every fill, the write and the close.
  rootopen(file.c_str(), "recreate", static_cast<int>(file.size()), 8);
  for (int e = 0; e < nev; ++e) {
    fillEvent(e);
    // On a failed fill the program exits with status 1, and stdout still points at /dev/null.
    if (veskfill(file.c_str(), "vesktree", "vectorbranch", "vertexbranch") != 0) return 1;
  }
  rootwrite(file.c_str(), static_cast<int>(file.size()));
  rootclose(file.c_str(), static_cast<int>(file.size()));
  auto t1 = std::chrono::steady_clock::now();
  // This flush comes before the restore, so buffered output still goes to /dev/null.
  std::fflush(stdout);
  dup2(saved, 1);
  double s = std::chrono::duration<double>(t1 - t0).count();
  TFile f(file.c_str());
  // The file's end offset is reported as its size in bytes.
  long long bytes = f.GetEND();
  std::printf("%d events in %.3f s: %.0f events/s, %.1f bytes/event (file %lld bytes)\n", nev, s,
              nev / s, static_cast<double>(bytes) / nev, bytes);
  return 0;
}
