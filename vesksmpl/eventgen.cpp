// eventgen: reads the interaction and event cards, generates the requested
// events and writes them to the ROOT file "veskvect.root" (tree "vesktree").
// The file is written under a temporary name and put in place when it is
// complete: a run that stops early leaves an earlier file as it was.
#include "core/base/outfile.h"
#include "core/base/records.h"
#include "core/driver/cards.h"
#include "core/driver/event.h"
#include "core/driver/model.h"
#include "core/driver/modsel.h"
#include "deps/cern/fortran.h"
#include "deps/root/TFile.h"
#include "veskclass/veskfill.h"

int main(int argc, char** argv) {
  outfile_start();
  necard_set_args(argc, argv);
  necard();
  necardev();
  nefillmodel();
  nemodsel_load_tables();

  const char* name = "veskvect.root";
  const char* tmp = outfile_claim(name, kOutfileRoot);
  if (!tmp) {
    fort_print({"Failed to open file ", name, " with option", "recreate", "."});
    fort_stop(1);
  }
  vroot_set_write_path(name, tmp);
  outfile_catch_signals(true);

  constexpr int kLen = 80;
  char file[kLen], option[kLen], tree[kLen], vecbranch[kLen], vtxbranch[kLen];
  rootpadname(file, kLen, name);
  rootpadname(option, kLen, "recreate");
  rootpadname(tree, kLen, "vesktree");
  rootpadname(vecbranch, kLen, "vectorbranch");
  rootpadname(vtxbranch, kLen, "vertexbranch");

  if (rootopen(file, option, kLen, kLen) != 0) {
    fort_print({"Failed to open file ", name, " with option", "recreate", "."});
    fort_stop(1);
  }
  int written = 0;
  for (int ievent = 1; ievent <= nevccard.nevtevct; ++ievent) {
    if (outfile_interrupted()) break;
    float pos[3];
    nevecvtx(pos);
    nevecone(ievent, pos);
    if (veskfillpad(file, tree, vecbranch, vtxbranch) != 0) {
      fort_print({"Failed in filling vector."});
      fort_stop(1);
    }
    written = ievent;
    fort_check_stdout();
  }
  if (rootwrite(file, kLen) != 0) {
    fort_print({"Failed to write file ", name});
    fort_stop(1);
  }
  if (rootclose(file, kLen) != 0) {
    fort_print({"Failed to close file ", name});
    fort_stop(1);
  }
  vroot_set_write_path(name, nullptr);
  fort_check_stdout(true);
  if (!outfile_commit(name)) fort_stop(1);
  outfile_stop_if_interrupted(name, written);
  fort_stop(0);
}
