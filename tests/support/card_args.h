// The card file and the seed file the card readers of this process use.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/base/cardextract.h"

// The card readers read PATH, as if it were the program's argument; with
// PATH empty they read the default card file again.
inline void use_card_file(const std::string& path) {
  std::string p = path;
  char prog[] = "eventgen";
  char* argv[] = {prog, p.empty() ? nullptr : p.data(), nullptr};
  necard_set_args(p.empty() ? 1 : 2, argv);
}

// While the guard lives the card readers read CARDS and RANFILE names SEEDS;
// given DIR, the process also works in DIR.  Then the default card file, no
// RANFILE and the directory it came from.
class CardFiles {
public:
  CardFiles(const std::string& cards, const std::string& seeds, const std::string& dir = "") {
    if (!dir.empty()) {
      char* h = getcwd(nullptr, 0);
      here_ = h ? h : ".";
      std::free(h);
      if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
    }
    setenv("RANFILE", seeds.c_str(), 1);
    use_card_file(cards);
  }
  ~CardFiles() {
    use_card_file("");
    unsetenv("RANFILE");
    if (!here_.empty() && chdir(here_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << here_;
  }
  CardFiles(const CardFiles&) = delete;
  CardFiles& operator=(const CardFiles&) = delete;

private:
  std::string here_;
};
