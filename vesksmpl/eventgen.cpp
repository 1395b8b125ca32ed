// eventgen: reads the interaction and event cards, generates the requested
// events and writes them to the ROOT file "veskvect.root" (tree "vesktree").
// The file is written under a temporary name and put in place when it is
// complete: a run that stops early leaves an earlier file as it was.
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "core/driver/event.h"
#include "core/driver/nerun.h"
#include "deps/cern/fortran.h"
#include "deps/root/TFile.h"
#include "veskclass/veskfill.h"

namespace {

constexpr int kLen = 80;
char file[kLen], option[kLen], tree[kLen], vecbranch[kLen], vtxbranch[kLen];
const char* const kName = "veskvect.root";

bool close_file() {
  if (rootwrite(file, kLen) != 0) {
    fort_print({"Failed to write file ", kName});
    return false;
  }
  if (rootclose(file, kLen) != 0) {
    fort_print({"Failed to close file ", kName});
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  const NerunProgram prog = {kName, kOutfileReplaceRoot, true, true, true, nullptr};
  const char* tmp = nerun_start(argc, argv, prog);
  rootpadname(file, kLen, kName);
  rootpadname(option, kLen, "recreate");
  rootpadname(tree, kLen, "vesktree");
  rootpadname(vecbranch, kLen, "vectorbranch");
  rootpadname(vtxbranch, kLen, "vertexbranch");
  if (!tmp || rootopen(file, option, kLen, kLen) != 0) {
    fort_print({"Failed to open file ", kName, " with option", "recreate", "."});
    fort_stop(1);
  }

  int written = 0;
  for (int ievent = 1; ievent <= nevccard.nevtevct; ++ievent) {
    if (runctl_interrupted()) break;
    float pos[3];
    nevecvtx(pos);
    if (!nevecone(ievent, pos)) break; // a stop signal: the event is dropped
    if (veskfillpad(file, tree, vecbranch, vtxbranch) != 0) {
      fort_print({"Failed in filling vector."});
      fort_stop(1);
    }
    written = ievent;
    nerun_check_stdout();
  }
  nerun_finish(written, close_file);
}
