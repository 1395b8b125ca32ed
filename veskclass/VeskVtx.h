// VeskVtx: the persistent list of the vertices (four-positions x, y, z, t)
// of one event.  The list owns its array and the copies stored in it;
// positions and the array it frees are kept for reuse, so that refilling
// the list for every event does not allocate.
#pragma once

#include <vector>

#include "deps/root/TCollection.h"
#include "deps/root/TLorentzVector.h"
#include "deps/root/TObject.h"

class VeskVtx : public TObject {
public:
  explicit VeskVtx(Int_t np = 0);
  // Copying would share the array; a list can be moved.
  VeskVtx(const VeskVtx&) = delete;
  VeskVtx& operator=(const VeskVtx&) = delete;
  VeskVtx(VeskVtx&& other) noexcept;
  VeskVtx& operator=(VeskVtx&& other) noexcept;
  ~VeskVtx() override;

  // Sets the count; >= 1 sizes the array (positions beyond it are freed),
  // <= 0 frees everything and sets the count to 0.
  void SetNvtx(Int_t nvtx);
  Int_t Nvtx() const { return fNvtx; }
  // Stores a copy of POS at VTXID (growing the count when needed; a
  // negative index is refused).
  void SetPos(Int_t vtxid, TLorentzVector pos);
  void SetPos(Int_t nvtx, TLorentzVector* pos);
  // The same without the copy into the argument.
  void StorePos(Int_t vtxid, const TLorentzVector& pos);
  // The four-position at VTXID, or null.
  TLorentzVector* Pos(Int_t vtxid) const;
  // Lists the vertices on standard output.
  void Dump();

  Int_t EventNo = 0;

private:
  // Frees the array, the positions in it and those kept.
  void FreePositions();
  // Empties the array into the kept positions and keeps it.
  void ReleasePositions();
  // Keeps O (when it is a TLorentzVector on the heap) for reuse, or deletes it.
  void KeepPosition(TObject* o);

  Int_t fNvtx = 0;           // Number of particles
  TObjArray* fPos = nullptr; //->       To store vertexes

  // Kept for reuse (not streamed): the array and positions freed.
  TObjArray* fSpareArray = nullptr;
  std::vector<TLorentzVector*> fSparePos;

  ClassDef(VeskVtx, 1)
};
