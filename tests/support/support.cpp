#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

void vesk_test_stop_handler(int status) { throw FortStop(status); }

std::string capture_stdout(const std::function<void()>& f, int* stop_status) {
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

namespace {
// Scratch folders made by this process, removed when it ends (not by a
// forked child that exits first).
struct ScratchFolders {
  pid_t owner = ::getpid();
  std::vector<std::filesystem::path> paths;
  ~ScratchFolders() {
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

std::string scratch_dir(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path p = fs::temp_directory_path() / ("vesk-test-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  auto& s = scratch_folders();
  if (std::find(s.paths.begin(), s.paths.end(), p) == s.paths.end()) s.paths.push_back(p);
  return p.string();
}
