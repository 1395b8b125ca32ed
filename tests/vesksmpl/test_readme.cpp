// The commands and examples of README.md, run as the README gives them:
// the quick start's run of the example card (with the programs of this
// build), the test command against what CI runs, the target card lines,
// the card file from a pipe, the sample programs' lines and the example
// reader.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace {

std::string bin(const std::string& prog) { return std::string(VESK_BINARY_DIR) + "/bin/" + prog; }

// TEXT with every FROM replaced by TO.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Exit status of CMD run by bash.
int run(const std::string& cmd) {
  const std::string line = "bash -c '" + replace_all(cmd, "'", "'\\''") + "'";
  const int st = std::system(line.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The fenced "sh" blocks of the README, in order.
std::vector<std::string> sh_blocks(const std::string& readme) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = readme.find("```sh\n", at)) != std::string::npos) {
    const size_t end = readme.find("```", at + 6);
    out.push_back(readme.substr(at + 6, end - at - 6));
    at = end + 3;
  }
  return out;
}

// The value of the log's line " NECARD : KEY = value", blanks trimmed.
std::string card_echo(const std::string& log, const std::string& key) {
  const std::string head = " NECARD : " + key + " =";
  const size_t at = log.find(head);
  if (at == std::string::npos) return "(no line)";
  std::string v = log.substr(at + head.size(), log.find('\n', at) - at - head.size());
  v.erase(0, v.find_first_not_of(' '));
  return v;
}

bool on_ci() { return std::getenv("CI") && std::string(std::getenv("CI")) == "true"; }

class Readme : public ::testing::Test {
protected:
  std::string readme, dir;
  void SetUp() override {
    if (!fs::exists(bin("eventgen"))) GTEST_SKIP() << "no eventgen at " << bin("eventgen");
    readme = file_text(source_path("README.md"));
    ASSERT_FALSE(readme.empty());
    // A copy of what the commands use: the tables and the examples.
    dir = scratch_dir("readme");
    fs::create_directories(dir + "/data");
    for (const auto& e : fs::directory_iterator(source_path("data")))
      if (e.path().extension() == ".dat")
        fs::copy_file(e.path(), fs::path(dir) / "data" / e.path().filename());
    fs::create_directory_symlink(source_path("examples"), dir + "/examples");
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  // The quick start's command from its run directory on, with this build's
  // programs: its exit status.
  int quick_start_run() {
    const std::vector<std::string> b = sh_blocks(readme);
    if (b.empty()) return -2;
    std::string cmd = b[0];
    const size_t from = cmd.find("mkdir -p run");
    if (from == std::string::npos) return -3;
    cmd = cmd.substr(from);
    while (!cmd.empty() && cmd.back() == '\n') cmd.pop_back();
    cmd = replace_all(cmd, "../build/release/bin/", std::string(VESK_BINARY_DIR) + "/bin/");
    return run("cd " + dir + " && " + cmd);
  }
};

TEST_F(Readme, QuickStartBuildsTheProgramsAndRunsTheExample) {
  const std::vector<std::string> b = sh_blocks(readme);
  ASSERT_GE(b.size(), 2u);
  // The build: the programs preset, which builds the four programs only.
  EXPECT_NE(b[0].find("cmake --preset programs && cmake --build --preset programs"), std::string::npos);
  const std::string presets = file_text(source_path("CMakePresets.json"));
  EXPECT_NE(presets.find("\"name\": \"programs\""), std::string::npos);
  EXPECT_NE(presets.find("\"targets\": [\"eventgen\", \"genntuple\", \"hadtrack\", \"xsectable\"]"),
            std::string::npos);
  EXPECT_EQ(b[0].find("libgtest"), std::string::npos) << "the programs need no GoogleTest";
  ASSERT_EQ(quick_start_run(), 0) << file_text(dir + "/run/log").substr(0, 3000);
  const std::string log = file_text(dir + "/run/log");
  EXPECT_EQ(count(log, " Mode: "), 100u);
  EXPECT_TRUE(fs::exists(dir + "/run/veskvect.root"));
}

TEST_F(Readme, TestCommandIsWhatCiRuns) {
  const std::vector<std::string> b = sh_blocks(readme);
  ASSERT_GE(b.size(), 2u);
  const std::string ci = file_text(source_path(".ci/run"));
  for (const char* step : {"cmake --preset asan", "cmake --build --preset asan", "ctest --preset asan",
                           "libgtest-dev", "libgmock-dev", "libgsl-dev", "zlib1g-dev"}) {
    EXPECT_NE(b[1].find(step), std::string::npos) << step;
    EXPECT_NE(ci.find(step), std::string::npos) << step;
  }
  // JSROOT where the tests and the example reader look for it.
  for (const char* d : {"tests/js", "examples"}) {
    EXPECT_NE(b[1].find(std::string("(cd ") + d + " && npm install --ignore-scripts --no-audit "
                                                  "--no-fund jsroot@7.11.2)"),
              std::string::npos)
        << d;
    EXPECT_NE(ci.find(d), std::string::npos) << d;
  }
}

// The reader line of the README after the quick start's run.
TEST_F(Readme, ExampleReaderLine) {
  if (!fs::exists(source_path("examples/node_modules/jsroot/package.json")) ||
      std::system("command -v node > /dev/null 2>&1") != 0) {
    const char* why = "jsroot is not installed in examples (or no node)";
    if (on_ci()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  const std::string line = "node examples/read_events.mjs run/veskvect.root 5";
  ASSERT_NE(readme.find("      " + line + "\n"), std::string::npos);
  ASSERT_EQ(quick_start_run(), 0);
  ASSERT_EQ(run("cd " + dir + " && " + line + " > read.txt 2>&1"), 0) << file_text(dir + "/read.txt");
  const std::string out = file_text(dir + "/read.txt");
  EXPECT_EQ(count(out, "\nevent "), 4u) << out; // and the first line
  EXPECT_EQ(out.rfind("event 1 ", 0), 0u) << out;
  EXPECT_NE(out.find("5 of 100 events\n"), std::string::npos) << out;
}

// Each target row of the README's table: its card lines make events on
// that nucleus, without free protons.
TEST_F(Readme, TargetCardLines) {
  int rows = 0;
  for (const char* name : {"carbon", "oxygen", "argon", "iron"}) {
    // "| NAME | `KEY n`, `KEY n`, `KEY n`, `KEY n` |": the four card lines.
    const size_t at = readme.find(std::string("\n| ") + name + " | `VESK-NUMBNDN ");
    if (at == std::string::npos) continue;
    const std::string row = readme.substr(at + 1, readme.find('\n', at + 1) - at - 1);
    std::vector<std::string> keys;
    for (size_t q = row.find('`'); q != std::string::npos; q = row.find('`', row.find('`', q + 1) + 1))
      keys.push_back(row.substr(q + 1, row.find('`', q + 1) - q - 1));
    ASSERT_EQ(keys.size(), 4u) << row;
    EXPECT_EQ(keys[1].rfind("VESK-NUMBNDP ", 0), 0u) << row;
    EXPECT_EQ(keys[2], "VESK-NUMFREP 0") << row;
    ASSERT_EQ(keys[3].rfind("VESK-NUMATOM ", 0), 0u) << row;
    ++rows;
    const std::string sub = dir + "/" + name;
    fs::create_directories(sub);
    for (const auto& e : fs::directory_iterator(dir + "/data")) fs::copy_file(e.path(), fs::path(sub) / e.path().filename());
    std::ofstream(sub + "/t.card") << example_card_with({keys[0], keys[1], keys[2], keys[3], "EVCT-NEVT 5"});
    ASSERT_EQ(run("cd " + sub + " && RANFILE=" + source_path("examples/seed.dat") + " " +
                  bin("eventgen") + " t.card > log 2>&1"),
              0)
        << name << "\n"
        << file_text(sub + "/log").substr(0, 3000);
    const std::string log = file_text(sub + "/log");
    EXPECT_EQ(count(log, " Mode: "), 5u) << name;
    // The nucleus of the row, no free protons: " NECARD : NUMATOM =   12".
    EXPECT_EQ(card_echo(log, "NUMATOM"), keys[3].substr(13)) << name;
    EXPECT_EQ(card_echo(log, "NUMFREP"), "0") << name;
  }
  EXPECT_EQ(rows, 4);
}

// "eventgen <(sed ...)": the cards from a pipe.
TEST_F(Readme, CardsFromAPipe) {
  const std::string piece = "eventgen <(sed 's/^EVCT-NEVT 100/EVCT-NEVT 10/' examples/vesk.card)";
  ASSERT_NE(readme.find("`" + piece + "`"), std::string::npos);
  fs::create_directories(dir + "/p");
  const std::string cmd = bin("eventgen") + piece.substr(8);
  ASSERT_EQ(run("cd " + dir + " && cp data/*.dat . && RANFILE=examples/seed.dat " + cmd + " > p/log 2>&1"), 0)
      << file_text(dir + "/p/log").substr(0, 3000);
  EXPECT_EQ(count(file_text(dir + "/p/log"), " Mode: "), 10u);
}

// The lines of genntuple, hadtrack and xsectable, in a directory with the
// example's card and seed file and the tables.
TEST_F(Readme, SampleProgramLines) {
  const struct {
    const char* line;
    const char* file;
  } lines[] = {{"RANFILE=seed.dat genntuple vesk.card events.nt > log", "events.nt"},
               {"RANFILE=seed.dat hadtrack vesk.card pip200.nt 211 > log", "pip200.nt"},
               {"RANFILE=seed.dat xsectable vesk.card > log", "totpau.tbl"}};
  for (const auto& l : lines) {
    ASSERT_NE(readme.find(std::string("    ") + l.line + "\n"), std::string::npos) << l.line;
    const std::string sub = dir + "/" + l.file + ".d";
    fs::create_directories(sub);
    for (const auto& e : fs::directory_iterator(dir + "/data")) fs::copy_file(e.path(), fs::path(sub) / e.path().filename());
    fs::copy_file(source_path("examples/seed.dat"), sub + "/seed.dat");
    fs::copy_file(source_path("examples/vesk.card"), sub + "/vesk.card");
    std::string cmd = l.line;
    for (const char* prog : {"genntuple", "hadtrack", "xsectable"}) cmd = replace_all(cmd, std::string(" ") + prog + " ", " " + bin(prog) + " ");
    ASSERT_EQ(run("cd " + sub + " && " + cmd), 0) << l.line << "\n" << file_text(sub + "/log").substr(0, 3000);
    EXPECT_TRUE(fs::exists(sub + "/" + l.file)) << l.line;
  }
}

} // namespace
