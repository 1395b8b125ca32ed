/*
 * Test helpers. The stop handler turns a fatal stop into a FortStop exception, which
 * capture_stdout catches while it collects the output. Scratch folders are recorded in a
 * function-local static and removed at exit, but only by the process that made them. RluScript and
 * StopSignal are scope guards that set a random-number script or the interrupted state and clear
 * it again when they go.
 */
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "core/base/random.h"
#include "core/base/runctl.h"
#include "deps/cern/ranlux.h"

void vesk_test_stop_handler(int status) { throw FortStop(status); }

std::string capture_stdout(const std::function<void()>& f, int* stop_status) {
  // Flushing first keeps earlier buffered output out of the capture.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  int st = -1;
  try {
    f();
  } catch (const FortStop& s) {
    st = s.status;
  } catch (...) {
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    throw;
  }
  std::fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  if (stop_status)
    *stop_status = st;
  else if (st != -1)
    ADD_FAILURE() << "unexpected stop with status " << st;
  return out;
}

std::string source_path(const std::string& rel) { return std::string(VESK_SOURCE_DIR) + "/" + rel; }

std::string shared_path(const std::string& rel) {
  std::string p = std::string(VESK_SHARED_DIR) + "/" + rel;
  return std::filesystem::exists(p) ? p : std::string();
}

std::string file_text(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {
// Scratch folders made by this process, removed when it ends (not by a
// forked child that exits first).
struct ScratchFolders {
  pid_t owner = ::getpid();
  std::vector<std::filesystem::path> paths;
  ~ScratchFolders() {
    // A forked child that runs the static destructors when it exits would otherwise delete the
    // parent's folders.
    if (::getpid() != owner) return;
    std::error_code ec;
    for (const auto& p : paths) std::filesystem::remove_all(p, ec);
  }
};
ScratchFolders& scratch_folders() {
  static ScratchFolders s;
  return s;
}
} // namespace

std::string example_card_with(const std::vector<std::string>& lines) {
  std::stringstream in(file_text(source_path("examples/vesk.card")));
  std::string out, line;
  while (std::getline(in, line)) {
    bool replaced = false;
    for (const std::string& l : lines)
      if (line.rfind(l.substr(0, l.find(' ') + 1), 0) == 0) replaced = true;
    if (!replaced) out += line + "\n";
  }
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

std::string scratch_dir(const std::string& name) {
  namespace fs = std::filesystem;
  // The pid in the name keeps parallel test processes apart, and the removal clears what an
  // earlier test of the same name left.
  fs::path p = fs::temp_directory_path() / ("vesk-test-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  auto& s = scratch_folders();
  if (std::find(s.paths.begin(), s.paths.end(), p) == s.paths.end()) s.paths.push_back(p);
  return p.string();
}

double chi2_counts_vs_shape(const std::vector<double>& n, const std::vector<double>& h,
                            const std::vector<double>& v, int& ndf) {
  const std::size_t bins = n.size();
  double ht = 0.0, nt = 0.0;
  for (std::size_t b = 0; b < bins; ++b) ht += h[b], nt += n[b];
  double chi2 = 0.0, eo = 0.0, oo = 0.0, vv = 0.0;
  // Starting at -1 makes NDF one fewer than the merged bins.
  ndf = -1;
  for (std::size_t b = 0; b < bins; ++b) {
    eo += nt * h[b] / ht;
    vv += nt * nt * v[b] / (ht * ht);
    oo += n[b];
    // The last bin closes its group even with fewer than 10 expected events. For example,
    // N={10,30}, H={1,1}, V={0,0} gives 20 expected per bin, so chi2 = 100/20 + 100/20 = 10 with
    // NDF 1.
    if (eo >= 10.0 || b == bins - 1) {
      if (eo > 0.0) {
        chi2 += (oo - eo) * (oo - eo) / (eo + vv);
        ++ndf;
      }
      eo = oo = vv = 0.0;
    }
  }
  return chi2;
}

RluScript::RluScript(std::vector<float> values) : values_(std::move(values)) {
  // The script reads values_'s buffer, which is why the guard owns the vector and cannot be
  // copied.
  rlu_script(values_.data(), values_.size());
}

RluScript::~RluScript() { rlu_script(nullptr, 0); }

StopSignal::StopSignal() { runctl_set_interrupted(SIGTERM); }

StopSignal::~StopSignal() { runctl_set_interrupted(0); }

void rlu_seed(int32_t s) {
  // Ending any script first lets the freshly seeded generators serve the draws.
  rlu_script(nullptr, 0);
  capture_stdout([&] {
    rluxgo(3, s, 0, 0);
    rm48in(s + 17, 0, 0);
  });
}
