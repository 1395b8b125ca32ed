// eventgen: reads the interaction and event cards, generates the requested
// events and writes them to the ROOT file "veskvect.root" (tree "vesktree").
#include "core/driver/cards.h"
#include "core/driver/event.h"
#include "core/driver/model.h"
#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "veskclass/veskfill.h"

int main(int argc, char** argv) {
  necard_set_args(argc, argv);
  necard();
  necardev();
  nefillmodel();

  constexpr int kLen = 80;
  char file[kLen], option[kLen], tree[kLen], vecbranch[kLen], vtxbranch[kLen];
  rootpadname(file, kLen, "veskvect.root");
  rootpadname(option, kLen, "recreate");
  rootpadname(tree, kLen, "vesktree");
  rootpadname(vecbranch, kLen, "vectorbranch");
  rootpadname(vtxbranch, kLen, "vertexbranch");

  if (rootopen(file, option, kLen, kLen) != 0) {
    fort_print({"Failed to open file ", "veskvect.root", " with option", "recreate", "."});
    fort_stop(1);
  }
  for (int ievent = 1; ievent <= nevccard.nevtevct; ++ievent) {
    float pos[3];
    nevecvtx(pos);
    nevecone(ievent, pos);
    if (veskfillpad(file, tree, vecbranch, vtxbranch) != 0) {
      fort_print({"Failed in filling vector."});
      fort_stop(1);
    }
  }
  if (rootwrite(file, kLen) != 0) {
    fort_print({"Failed to write file ", "veskvect.root"});
    fort_stop(1);
  }
  if (rootclose(file, kLen) != 0) {
    fort_print({"Failed to close file ", "veskvect.root"});
    fort_stop(1);
  }
  fort_stop(0);
}
