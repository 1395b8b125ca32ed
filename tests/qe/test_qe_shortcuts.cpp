// The kept Q^2 limits and free cross sections and the early rejections of
// the bound Q^2 acceptance change no number: events, draws, lines and the
// state later calls read are, bit for bit, those of the full evaluation.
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

struct Record {
  std::vector<float> numbers; // every momentum and every error code
  std::uint64_t draws = 0;
  std::string out;
};

void expect_same(const Record& a, const Record& b, const std::string& what) {
  ASSERT_EQ(a.numbers.size(), b.numbers.size()) << what;
  EXPECT_EQ(std::memcmp(a.numbers.data(), b.numbers.data(), a.numbers.size() * sizeof(float)), 0)
      << what;
  EXPECT_EQ(a.draws, b.draws) << what;
  EXPECT_EQ(a.out, b.out) << what;
}

struct Bound {
  float e;
  int ipar;
  int pauli; // nepauflg
};

void oxygen(float pfmax) {
  float mn;
  mcmassgv(2112, mn);
  nenupr.pfsurf = 0.225f;
  nenupr.pfmax = pfmax;
  nenupr.vnuini = -(std::sqrt(mn * mn + 0.225f * 0.225f) - mn);
  nenupr.vnufin = 0.0f;
}

// Bound events of the list (each N times, interleaved) with the listing.
Record bound_events(const std::vector<Bound>& list, int n, bool shortcuts) {
  qe_detail::set_shortcuts(shortcuts);
  oxygen(0.225f);
  rluxgo(3, 271828, 0, 0);
  Record r;
  const std::uint64_t d0 = rlu_count();
  const float dir[3] = {0.0f, 0.6f, 0.8f};
  r.out = capture_stdout([&] {
    for (int i = 0; i < n; ++i) {
      for (const Bound& b : list) {
        veskcard.nepauflg = b.pauli;
        int ierr = 0;
        neelsvcp(b.ipar, b.e, dir, ierr);
        r.numbers.push_back(static_cast<float>(ierr));
        for (int k = 0; k < 4; ++k)
          for (int j = 0; j < 3; ++j) r.numbers.push_back(nework.pne[k][j]);
      }
    }
  });
  r.draws = rlu_count() - d0;
  qe_detail::set_shortcuts(true);
  return r;
}

TEST(QeShortcuts, BoundEventsAsWithTheFullEvaluation) {
  // Every flavour, near threshold and far above it, Pauli blocking on and
  // off; flavours interleaved as in a run with neutral-current events.
  const std::vector<std::vector<Bound>> cases = {
      {{1.0f, 14, 0}, {1.0f, 12, 0}},
      {{1.0f, -14, 0}, {1.0f, -12, 0}},
      {{0.25f, 14, 0}, {0.3f, 12, 1}},
      {{0.16f, 14, 1}, {0.05f, 12, 0}},
      {{10.0f, 14, 0}, {3.0f, -14, 1}},
      {{5.0f, 16, 0}, {8.0f, -16, 0}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Record with = bound_events(cases[i], 40, true);
    const Record without = bound_events(cases[i], 40, false);
    expect_same(with, without, "case " + std::to_string(i));
    EXPECT_GT(with.draws, 40u * 5u) << "case " << i;
  }
}

TEST(QeShortcuts, FreeCrossSectionsAndEventsAsWithTheFullEvaluation) {
  // Repeated energies (kept values), energies below threshold (messages),
  // and codes of no flavour, which read the lepton mass the last call left.
  const auto run = [](bool shortcuts) {
    qe_detail::set_shortcuts(shortcuts);
    rluxgo(3, 161803, 0, 0);
    Record r;
    const std::uint64_t d0 = rlu_count();
    const float dir[3] = {0.6f, 0.0f, -0.8f};
    r.out = capture_stdout([&] {
      const auto put = [&](float v) { r.numbers.push_back(v); };
      for (int pass = 0; pass < 2; ++pass) {
        put(fnelscrs(1.0f, 14));
        put(fnelscrn(1.0f, 14, 2212));
        put(fnelscrs(1.0f, 14));
        put(fnelscrs(5.0f, 16));
        put(fnq2max(5.0f, 14));
        put(fnelscrs(5.0f, 16)); // kept: leaves the tau mass
        put(fnq2max(5.0f, 99));  // reads it
        put(fnq2min(5.0f, 99));
        put(static_cast<float>(dnelsq2(5.0, 99, 1.0)));
        put(fnelscrs(0.0004f, 12)); // no Q^2 limits: messages every time
        put(fnelscrs(0.0004f, 12));
        put(fnelscrs(3.0f, -12));
        put(neint3.e);
        put(static_cast<float>(neint3.ipar));
        for (int ipar : {14, -14, 12}) {
          for (float e : {0.3f, 1.0f, 1.0f, 4.0f}) {
            int ierr = 0;
            neelsvct(ipar, e, dir, ierr);
            put(static_cast<float>(ierr));
            neelsvnt(ipar, e, ipar > 0 ? 51 : -52, dir, ierr);
            put(static_cast<float>(ierr));
            for (int k = 0; k < 4; ++k)
              for (int j = 0; j < 3; ++j) put(nework.pne[k][j]);
          }
        }
      }
    });
    r.draws = rlu_count() - d0;
    qe_detail::set_shortcuts(true);
    return r;
  };
  const Record with = run(true);
  const Record without = run(false);
  expect_same(with, without, "free");
  EXPECT_NE(with.out.find("TESTV< 0 IN Q2MAX"), std::string::npos);
}

} // namespace
