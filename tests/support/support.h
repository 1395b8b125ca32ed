// Shared test helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/runctl.h"

// Thrown by fort_stop inside tests; carries the exit status.
struct FortStop : std::runtime_error {
  int status;
  explicit FortStop(int s) : std::runtime_error("fort_stop"), status(s) {}
};

// Stop handler installed by the test main.
void vesk_test_stop_handler(int status);

// Runs F with standard output captured; returns what it printed.  A fatal
// stop inside F is caught; its status goes to *STOP_STATUS (-1 when F
// returned normally).
std::string capture_stdout(const std::function<void()>& f, int* stop_status = nullptr);

// True when a stop abandoned F (runctl_poll), as the event loop sees it.
inline bool abandoned(const std::function<void()>& f) { return !runctl_event(f); }

// Path of a file of the project (VESK_SOURCE_DIR/rel).
std::string source_path(const std::string& rel);

// Path of a file of the shared reference data (VESK_SHARED_DIR/rel); empty
// when it does not exist.
std::string shared_path(const std::string& rel);

// The whole content of file F (empty when it cannot be read).
std::string file_text(const std::string& f);

// The example card file (examples/vesk.card) with LINES ("KEY values")
// replacing its lines of the same key, which are appended at the end.
std::string example_card_with(const std::vector<std::string>& lines);

// A fresh scratch directory for one test.
std::string scratch_dir(const std::string& name);

// Chi^2 of the counts N against the expected shape H (sampling variance V of
// each bin) normalised to the events, over bins merged from the left until
// each holds at least 10 expected events; NDF the degrees of freedom (one
// fewer than the merged bins: the normalisation is fixed by the count).
double chi2_counts_vs_shape(const std::vector<double>& n, const std::vector<double>& h,
                            const std::vector<double>& v, int& ndf);

// rlu (and ranf) replay VALUES while the guard lives and the real RANLUX
// serves again when it goes; without values (or with none) it only ends, at
// the end of its scope, a script set by hand.
class RluScript {
public:
  RluScript() = default;
  explicit RluScript(std::vector<float> values);
  RluScript(std::initializer_list<float> values) : RluScript(std::vector<float>(values)) {}
  ~RluScript();
  RluScript(const RluScript&) = delete;
  RluScript& operator=(const RluScript&) = delete;

private:
  std::vector<float> values_;
};

// While the guard lives the run is as after a stop signal (SIGTERM):
// runctl_stop_requested holds, and long loops abandon the event
// (runctl_poll).
class StopSignal {
public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;
};

// Ends any script and seeds RANLUX (luxury 3) with S and RM48 with S + 17;
// the seeding's lines are not printed.
void rlu_seed(int32_t s);

// The names the tests used for these before.  seed is a template so that a
// test's own non-template seed is chosen over it without ambiguity.
using ScriptGuard = RluScript;
template <class = void> void seed(int32_t s) { rlu_seed(s); }
