// Shared test helpers.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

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

// Path of a file of the project (VESK_SOURCE_DIR/rel).
std::string source_path(const std::string& rel);

// Path of a file of the shared reference data (VESK_SHARED_DIR/rel); empty
// when it does not exist.
std::string shared_path(const std::string& rel);

// A fresh scratch directory for one test.
std::string scratch_dir(const std::string& name);

// Chi^2 of the counts N against the expected shape H (sampling variance V of
// each bin) normalised to the events, over bins merged from the left until
// each holds at least 10 expected events; NDF the degrees of freedom (one
// fewer than the merged bins: the normalisation is fixed by the count).
double chi2_counts_vs_shape(const std::vector<double>& n, const std::vector<double>& h,
                            const std::vector<double>& v, int& ndf);
