// Allocations of the output layer over a long run: once the branch
// objects, buffers and tables have held the largest event, filling and
// listing an event allocates nothing (only the tables of written baskets
// grow now and then).  This program counts every operator new.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "core/base/records.h"
#include "nucleus/records.h"
#include "tests/support/support.h"
#include "veskclass/veskfill.h"

namespace {
long gNews = 0;
bool gCounting = false;
} // namespace

// Out of line, so that the compiler never pairs an inlined malloc with a
// delete expression.
__attribute__((noinline)) void* operator new(std::size_t n) {
  if (gCounting) ++gNews;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t n) { return operator new(n); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Event E: empty, single-particle and full (100-particle) events among
// events of 1 to 20 particles, one or two vertices, free and bound targets.
void fillRecords(int e) {
  int n = e % 10 == 3 ? 0 : e % 10 == 7 ? 1 : e % 97 == 5 ? kMaxEntries : 1 + (e * 37) % 20;
  posinnuc.ibound = e % 3 == 0 ? 0 : 1;
  nework.modene = 1 + e % 52;
  nework.numne = n < 4 ? n : 4;
  vcwork.nvc = n;
  for (int i = 0; i < n; ++i) {
    vcwork.ipvc[i] = i == 0 ? 14 : 211;
    vcwork.amasvc[i] = i == 0 ? 0.0f : 139.57f;
    for (int j = 0; j < 3; ++j) vcwork.pvc[i][j] = static_cast<float>((e * 31 + i * 7 + j) % 997);
    vcwork.iorgvc[i] = i < 2 ? 0 : 1;
    vcwork.iflgvc[i] = i < 2 ? -1 : 0;
    vcwork.icrnvc[i] = i % 2;
    vcwork.ivtivc[i] = 1;
    for (int j = 0; j < 3; ++j) posinnuc.posnuc[i][j] = 0.1f * static_cast<float>(i + j);
  }
  vcvrtx.nvtxvc = n == 0 ? 0 : (e % 50 == 9 ? 2 : 1);
  for (int v = 0; v < vcvrtx.nvtxvc; ++v) {
    for (int j = 0; j < 3; ++j) vcvrtx.pvtxvc[v][j] = static_cast<float>(e % 100 + v);
    vcvrtx.timvvc[v] = static_cast<float>(v);
  }
}

// Allocations while filling events FROM to TO-1, after events 0 to FROM-1.
long allocationsOfEvents(const std::string& file, int from, int to, bool listing) {
  veskfill_reset();
  veskfill_set_listing(listing ? 1 : 0);
  std::fflush(stdout);
  int saved = dup(1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  long news = 0;
  EXPECT_EQ(rootopen(file.c_str(), "recreate", static_cast<int>(file.size()), 8), 0);
  for (int e = 0; e < to; ++e) {
    if (e == from) {
      gNews = 0;
      gCounting = true;
    }
    fillRecords(e);
    if (veskfill(file.c_str(), "vesktree", "vectorbranch", "vertexbranch") != 0) {
      ADD_FAILURE() << "event " << e << " not filled";
      break;
    }
  }
  gCounting = false;
  news = gNews;
  rootwrite(file.c_str(), static_cast<int>(file.size()));
  rootclose(file.c_str(), static_cast<int>(file.size()));
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  veskfill_set_listing(1);
  veskfill_reset();
  return news;
}

} // namespace

TEST(RootOutputAllocations, NonePerEventOnceWarm) {
  std::string dir = scratch_dir("rootout-alloc");
  // The first 2000 events hold the largest event and two vertices, and
  // every branch has written baskets (its buffer at its final size).
  const int warm = 2000, n = 5000;
  for (bool listing : {false, true}) {
    long news = allocationsOfEvents(dir + "/alloc.root", warm, warm + n, listing);
    // A few hundred growths of the basket tables at most; one allocation per
    // event would be thousands.
    EXPECT_LT(news, n / 10) << news << " allocations in " << n << " events, listing "
                            << (listing ? "on" : "off");
  }
  std::filesystem::remove_all(dir);
}
