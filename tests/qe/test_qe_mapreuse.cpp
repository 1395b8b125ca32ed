// The bound quasi-elastic momentum map and its weight bound are kept from
// one call to the next at the same energy, flavour and pfmax: every call
// gives, bit for bit, what a freshly built map gives (the same draws, the
// same kinematics, the same lines), whatever came before it, and a build
// that wrote lines writes them again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/mass.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/qe/qe.h"
#include "deps/cern/ranlux.h"
#include "tests/support/support.h"

namespace {

struct Call {
  float e;
  int ipar;
  float pfmax;
};

struct Result {
  float pf[3], plep[3], pnout[3];
  int ierr;
  std::uint64_t draws;
  std::string out;
  Neint3Record neint3;
  bool operator==(const Result& o) const {
    return std::memcmp(pf, o.pf, sizeof pf) == 0 && std::memcmp(plep, o.plep, sizeof plep) == 0 &&
           std::memcmp(pnout, o.pnout, sizeof pnout) == 0 && ierr == o.ierr && draws == o.draws &&
           out == o.out && neint3.e == o.neint3.e && neint3.ipar == o.neint3.ipar;
  }
};

// One bound event's kinematics from RANLUX seeded with SEED.
Result one(const Call& c, int seed) {
  float mn;
  mcmassgv(2112, mn);
  nenupr.pfsurf = 0.225f;
  nenupr.pfmax = c.pfmax;
  nenupr.vnuini = -(std::sqrt(mn * mn + 0.225f * 0.225f) - mn);
  nenupr.vnufin = 0.0f;
  veskcard.nepauflg = 0;
  fnelscrs(3.0f, -12); // as the mode selection does before: neint3 changes
  rluxgo(3, seed, 0, 0);
  Result r{};
  const std::uint64_t d0 = rlu_count();
  r.out = capture_stdout([&] { neelslpv(c.e, r.pf, c.ipar, r.plep, r.pnout, r.ierr); });
  r.draws = rlu_count() - d0;
  r.neint3 = neint3;
  return r;
}

// The same with a map certainly built for C: a call at another energy first.
Result fresh(const Call& c, int seed) {
  one({c.e * 1.5f + 0.3f, c.ipar, c.pfmax}, 7);
  return one(c, seed);
}

TEST(QeMapReuse, EveryCallAsWithAFreshMap) {
  // Repeats and changes of each of energy, flavour and pfmax.
  const Call calls[] = {
      {1.0f, 14, 0.225f}, {1.0f, 14, 0.225f}, {1.0f, -14, 0.225f}, {1.0f, -14, 0.225f},
      {1.0f, 14, 0.225f}, {1.0f, 14, 0.25f},  {1.0f, 14, 0.25f},   {1.0f, 14, 0.225f},
      {1.0f, 12, 0.225f}, {1.0f, 12, 0.225f}, {1.0f, -12, 0.225f}, {2.5f, 14, 0.225f},
      {1.0f, 14, 0.225f}, {2.5f, 14, 0.225f}, {2.5f, 14, 0.225f},  {0.3f, 14, 0.225f},
      {0.3f, 14, 0.225f}, {5.0f, 16, 0.225f}, {5.0f, 16, 0.225f},  {5.0f, -16, 0.225f},
  };
  std::vector<Result> got;
  int seed = 1000;
  for (const Call& c : calls) got.push_back(one(c, seed++));
  seed = 1000;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Result ref = fresh(calls[i], seed++);
    EXPECT_TRUE(got[i] == ref) << "call " << i << ": E " << calls[i].e << " ipar " << calls[i].ipar
                               << " pfmax " << calls[i].pfmax << ", draws " << got[i].draws
                               << " and " << ref.draws;
    EXPECT_EQ(got[i].ierr, 0) << "call " << i;
  }
}

TEST(QeMapReuse, ABuildThatWritesIsNotKept) {
  // Electron neutrinos just above the electron's threshold: the backward
  // corners are below it and write their Q^2 messages, the map is still
  // positive.  The second call at the same energy writes them again.
  nenupr.pfmax = 0.225f;
  std::string first, second;
  for (std::string* out : {&first, &second}) {
    const std::vector<float> v = {0.5f, 0.5f, 1e-6f}; // accepted at once
    rlu_script(v.data(), v.size());
    float pf[3];
    int ierr = 0;
    *out = capture_stdout([&] { neelsspff(0.0006f, 12, pf, 0, ierr); });
    rlu_script(nullptr, 0);
    EXPECT_EQ(ierr, 0);
  }
  EXPECT_NE(first.find("TESTV< 0 IN Q2MAX"), std::string::npos) << first;
  EXPECT_EQ(first, second);
}

} // namespace
