// The source tree's layers: every quoted include of every source folder
// names a header of the same folder or of a folder below it, and the
// folders' include graph has no cycle.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Rank of each source folder: a folder may include only its own headers and
// those of folders of lower rank (equal ranks do not include each other).
const std::map<std::string, int> kRank = {
    {"deps/root", 0},  {"deps/cern", 1},     {"deps/lund", 2},    {"core/base", 3},
    {"core/qe", 4},    {"core/coh", 4},      {"core/dis", 4},     {"resonance", 4},
    {"nucleus", 5},    {"core/driver", 6},   {"veskclass", 7},    {"vesksmpl", 8},
    {"tools", 9},      {"tests", 10}};

// Folder of a repository-relative path: its rank-table entry, or "" when
// none holds it.
std::string folder_of(const std::string& rel) {
  std::string best;
  for (const auto& [f, r] : kRank)
    if (rel.compare(0, f.size() + 1, f + "/") == 0 && f.size() > best.size()) best = f;
  return best;
}

// The header of a line #include "HEADER" (blanks allowed around '#'), else "".
std::string quoted_include(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return "";
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || line[i] != '"') return "";
  const std::size_t e = line.find('"', i + 1);
  return e == std::string::npos ? "" : line.substr(i + 1, e - i - 1);
}

struct Edge {
  std::string file, header;
};

// Every folder's quoted includes of headers in other folders.
std::map<std::string, std::map<std::string, std::vector<Edge>>> include_graph(
    const fs::path& root, std::vector<std::string>& unplaced) {
  std::map<std::string, std::map<std::string, std::vector<Edge>>> g;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), root).generic_string();
    if (it->is_directory()) {
      const std::string name = it->path().filename().string();
      if (name == "build" || name == "node_modules" || name[0] == '.' ||
          rel.rfind("build", 0) == 0 || rel == "data" || rel == "examples")
        it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string from = folder_of(rel);
    if (from.empty()) {
      unplaced.push_back(rel);
      continue;
    }
    std::ifstream in(it->path());
    std::string line;
    while (std::getline(in, line)) {
      const std::string header = quoted_include(line);
      const std::string to = folder_of(header);
      if (!to.empty() && to != from) g[from][to].push_back({rel, header});
    }
  }
  return g;
}

// Every breach of the layers under ROOT, one line each: a file in no ranked
// folder, an include of a folder not below its own, a cycle of folders.
std::vector<std::string> layer_violations(const fs::path& root) {
  std::vector<std::string> out, unplaced;
  const auto g = include_graph(root, unplaced);
  for (const auto& f : unplaced)
    out.push_back(f + " lies in no folder of the layer table: give its folder a rank");
  for (const auto& [from, tos] : g)
    for (const auto& [to, edges] : tos)
      if (kRank.at(to) >= kRank.at(from))
        for (const auto& e : edges)
          out.push_back(e.file + " includes " + e.header + ": " + to + " does not stand below " +
                        from);

  // Cycles between folders, whatever the ranks say.
  std::map<std::string, int> state; // 0 new, 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& f) {
    state[f] = 1;
    path.push_back(f);
    auto it = g.find(f);
    if (it != g.end())
      for (const auto& [to, edges] : it->second) {
        if (state[to] == 1) {
          std::string cyc = "include cycle: ";
          for (auto p = std::find(path.begin(), path.end(), to); p != path.end(); ++p)
            cyc += *p + " -> ";
          out.push_back(cyc + to + " (" + edges.front().file + " includes " +
                        edges.front().header + ")");
        } else if (state[to] == 0) {
          visit(to);
        }
      }
    path.pop_back();
    state[f] = 2;
  };
  for (const auto& [f, r] : kRank)
    if (state[f] == 0) visit(f);
  return out;
}

} // namespace

TEST(Layers, IncludesRunDownwardOnlyAndFoldersFormNoCycle) {
  const fs::path root = VESK_SOURCE_DIR;
  std::vector<std::string> unplaced;
  ASSERT_FALSE(include_graph(root, unplaced).empty())
      << "no include between folders found under " << root;
  for (const auto& v : layer_violations(root)) ADD_FAILURE() << v;
}

TEST(Layers, AnUpwardIncludeAndACycleAreReported) {
  const fs::path root = fs::temp_directory_path() / ("vesk-layers-" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto put = [&](const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  };
  put("core/base/nucpos.cpp", "#include \"core/base/nucpos.h\"\n#include \"nucleus/transport.h\"\n");
  put("nucleus/efprob.cpp", "#include \"core/base/records.h\"\n");
  put("deps/cern/hbook.cpp", "#include \"deps/root/TFile.h\"\n");
  put("core/qe/qe.h", "  #  include \"core/coh/coh.h\"\n");
  put("stray/x.cpp", "\n");
  const std::vector<std::string> v = layer_violations(root);
  fs::remove_all(root);
  auto has = [&](const std::string& s) {
    for (const auto& l : v)
      if (l.find(s) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("core/base/nucpos.cpp includes nucleus/transport.h")) << ::testing::PrintToString(v);
  EXPECT_TRUE(has("include cycle: core/base -> nucleus -> core/base") ||
              has("include cycle: nucleus -> core/base -> nucleus"))
      << ::testing::PrintToString(v);
  EXPECT_TRUE(has("core/qe/qe.h includes core/coh/coh.h")) << ::testing::PrintToString(v);
  EXPECT_TRUE(has("stray/x.cpp lies in no folder")) << ::testing::PrintToString(v);
  EXPECT_FALSE(has("deps/cern/hbook.cpp")) << ::testing::PrintToString(v);
  EXPECT_FALSE(has("efprob.cpp includes core/base/records.h:")) << ::testing::PrintToString(v);
}
