/*
 * Keeps a process-wide registry of class descriptions keyed by name, and builds each class's
 * behaviour on the streamer information attached to it. That covers look-up (falling back to the
 * built-in core table), the cached layout checksum, inheritance through base elements, member-wise
 * streaming with a version and byte count, the list of dependent classes and member visiting. The
 * checksum and dependency caches live in mutable fields and are reset by SetStreamerInfo. Dump
 * prints every member through a local inspector driven by ShowMembers.
 */
#include "deps/root/TClass.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>

#include "deps/root/TBuffer.h"
#include "deps/root/TError.h"
#include "deps/root/TObject.h"

namespace {

// The registry lives for the whole process (it is never destroyed, so
// classes stay known to destructors that run at exit).
std::map<std::string, TClass*>& registry() {
  // A function-local static makes the map exist on first use, whatever the order in which static
  // registrations in other files run.
  static auto* r = new std::map<std::string, TClass*>;
  return *r;
}

} // namespace

// Starts at 1 while each class's fTagEpoch starts at 0, so a fresh class is not tagged until
// SetTaggedIn copies the current epoch.
UInt_t TClass::fgTagEpoch = 1;

TClass::TClass(const char* name, Version_t version, const char* title, size_t size)
    : fName(name), fTitle(title ? title : ""), fVersion(version), fSize(size) {}

TClass::~TClass() { delete fInfo; }

TClass* TClass::GetClass(const char* name) {
  // Null or empty names yield null without consulting the core table.
  if (!name || !*name) return nullptr;
  auto& r = registry();
  auto it = r.find(name);
  if (it != r.end()) return it->second;
  // Unregistered names fall through to vroot_core_class, which registers a table class on first
  // use, so the next call finds it in the map.
  return vroot_core_class(name);
}

TClass* TClass::Register(TClass* cl) {
  auto& r = registry();
  auto it = r.find(cl->fName);
  // On a duplicate name the earlier entry wins and a different CL is deleted, so callers must use
  // the returned pointer, not CL.
  if (it != r.end()) {
    if (it->second != cl) delete cl;
    return it->second;
  }
  r.emplace(cl->fName, cl);
  return cl;
}

std::vector<TClass*> TClass::GetClassList() {
  std::vector<TClass*> v;
  // The map orders entries by name, so the list comes out sorted by class name.
  for (auto& [n, c] : registry()) v.push_back(c);
  return v;
}

void TClass::SetStreamerInfo(TStreamerInfo* info) {
  // Re-attaching the same info returns early; otherwise the delete below would free the info about
  // to be kept.
  if (info == fInfo) return;
  delete fInfo;
  fInfo = info;
  // Both caches derive from fInfo, so replacing it invalidates them.
  fCheckSumDone = kFALSE;
  fDepsDone = kFALSE;
}

UInt_t TClass::GetCheckSum() const {
  // A fixed checksum overrides the computed one and is pushed into the info on each call, so both
  // report the same value.
  if (fHasFixedCheckSum) {
    if (fInfo) fInfo->SetCheckSum(fFixedCheckSum);
    return fFixedCheckSum;
  }
  if (!fCheckSumDone) {
    // Without info the checksum caches as 0 until SetStreamerInfo resets the flag.
    fCheckSum = fInfo ? fInfo->ComputeCheckSum() : 0;
    if (fInfo) fInfo->SetCheckSum(fCheckSum);
    fCheckSumDone = kTRUE;
  }
  return fCheckSum;
}

Bool_t TClass::InheritsFrom(const char* name) const {
  // Exact name match on this class, then depth-first recursion through base elements, skipping
  // bases with no class pointer. E.g. C derived from B derived from TObject:
  // InheritsFrom("TObject") on C checks C, B, then TObject.
  if (fName == name) return kTRUE;
  if (!fInfo) return kFALSE;
  for (Int_t i = 0; i < fInfo->GetNelements(); ++i) {
    const TStreamerElement* e = fInfo->GetElement(i);
    if (!e->IsBase()) continue;
    const TClass* b = e->GetClassPointer();
    if (b && b->InheritsFrom(name)) return kTRUE;
  }
  return kFALSE;
}

Bool_t TClass::InheritsFrom(const TClass* cl) const { return cl && InheritsFrom(cl->GetName()); }

TObject* TClass::NewObject() const {
  // Only TObject-flagged classes with a factory produce an object; otherwise null.
  if (!fIsTObject || !fNew) return nullptr;
  return static_cast<TObject*>(fNew());
}

void TClass::Streamer(void* obj, TBuffer& b) const {
  if (fStreamerFunc) {
    fStreamerFunc(b, obj);
    return;
  }
  if (b.IsReading())
    ReadBuffer(b, obj);
  else
    WriteBuffer(b, obj);
}

void TClass::WriteBuffer(TBuffer& b, const void* obj) const {
  if (!fInfo) throw TBufferError("class " + fName + " has no streamer information");
  // WriteVersion with kTRUE reserves the byte-count slot; SetByteCount then fills in the length of
  // the members written in between.
  Int_t cnt = b.WriteVersion(this, kTRUE);
  fInfo->WriteMembers(b, static_cast<const char*>(obj));
  b.SetByteCount(cnt);
}

void TClass::ReadBuffer(TBuffer& b, void* obj) const {
  if (!fInfo) throw TBufferError("class " + fName + " has no streamer information");
  UInt_t start, bcnt;
  Version_t v = b.ReadVersion(&start, &bcnt);
  // Only the exact in-memory version is read member-wise; another version is reported and skipped
  // by its byte count, leaving obj untouched. With a byte count of 0 nothing can be skipped, hence
  // the exception.
  if (v != fVersion) {
    Error("TClass::ReadBuffer", "class %s: version %d in the file, %d in memory; object skipped",
          fName.c_str(), v, fVersion);
    if (!bcnt) throw TBufferError("object of class " + fName + " cannot be skipped");
    b.SkipObject(start, bcnt);
    return;
  }
  fInfo->ReadMembers(b, static_cast<char*>(obj));
  b.CheckByteCount(start, bcnt, fName.c_str());
}

const std::vector<const TClass*>& TClass::GetDependencies() const {
  if (fDepsDone) return fDeps;
  // Setting the flag first and seeding seen with this class make cycles between classes terminate.
  fDepsDone = kTRUE;
  std::unordered_set<const TClass*> seen{this};
  std::function<void(const TClass*)> walk = [&](const TClass* cl) {
    const TStreamerInfo* info = cl->GetStreamerInfo();
    if (!info) return;
    for (Int_t i = 0; i < info->GetNelements(); ++i) {
      const TStreamerElement* e = info->GetElement(i);
      Int_t t = e->GetType();
      // Element kinds that carry a class: bases, embedded objects and their fixed arrays (code
      // plus kOffsetL), object pointers and TString.
      bool cls = e->IsBase() || t == TStreamerElement::kObject || t == TStreamerElement::kAny ||
                 t == TStreamerElement::kObjectp || t == TStreamerElement::kObjectP ||
                 t == TStreamerElement::kTString || t == TStreamerElement::kAnyp ||
                 t == TStreamerElement::kAnyP ||
                 t == TStreamerElement::kObject + TStreamerElement::kOffsetL ||
                 t == TStreamerElement::kAny + TStreamerElement::kOffsetL;
      if (!cls) continue;
      const TClass* dep = e->GetClassPointer();
      // Classes without streamer info are not listed; a class reached by several paths is listed
      // once, in depth-first order of discovery.
      if (!dep || !dep->GetStreamerInfo() || !seen.insert(dep).second) continue;
      fDeps.push_back(dep);
      walk(dep);
    }
  };
  walk(this);
  return fDeps;
}

void TClass::ShowMembers(const void* obj, TMemberInspector& insp, const char* parent) const {
  if (!fInfo) return;
  const char* base = static_cast<const char*>(obj);
  for (Int_t i = 0; i < fInfo->GetNelements(); ++i) {
    const TStreamerElement* e = fInfo->GetElement(i);
    const char* a = base + e->GetOffset();
    // Base members are visited with the same prefix, so they appear flat among the class's own
    // members.
    if (e->IsBase()) {
      if (const TClass* b = e->GetClassPointer()) b->ShowMembers(a, insp, parent);
      continue;
    }
    insp.Inspect(this, parent, e, a);
    // Only embedded objects are descended into, with the prefix extended by the member name and a
    // dot: parent "" and member fX give "fX." for its members.
    if (e->GetType() == TStreamerElement::kObject) {
      const TClass* m = e->GetClassPointer();
      if (m && m->GetStreamerInfo()) {
        std::string p = std::string(parent ? parent : "") + e->GetName() + ".";
        m->ShowMembers(a, insp, p.c_str());
      }
    }
  }
}

namespace {

class DumpInspector : public TMemberInspector {
public:
  void Inspect(const TClass*, const char* parent, const TStreamerElement* e,
               const void* addr) override {
    std::string name = std::string(parent ? parent : "") + e->GetName();
    // Values longer than the 64-byte buffer are truncated by snprintf.
    char value[64] = "";
    const char* a = static_cast<const char*>(addr);
    Int_t t = e->GetType();
    // Fixed arrays are coded as base type plus kOffsetL; the offset is removed so the first
    // element prints in the base type's format and the name gets [length].
    Int_t bt = (t > TStreamerElement::kOffsetL && t < TStreamerElement::kOffsetP)
                   ? t - TStreamerElement::kOffsetL
                   : t;
    switch (bt) {
    case TStreamerElement::kBool:
      std::snprintf(value, sizeof value, "%s",
                    *reinterpret_cast<const bool*>(a) ? "true" : "false");
      break;
    case TStreamerElement::kChar:
      std::snprintf(value, sizeof value, "%d", *a);
      break;
    case TStreamerElement::kShort:
      std::snprintf(value, sizeof value, "%d", *reinterpret_cast<const Short_t*>(a));
      break;
    case TStreamerElement::kInt:
    case TStreamerElement::kCounter:
      std::snprintf(value, sizeof value, "%d", *reinterpret_cast<const Int_t*>(a));
      break;
    case TStreamerElement::kUInt:
      std::snprintf(value, sizeof value, "%u", *reinterpret_cast<const UInt_t*>(a));
      break;
    case TStreamerElement::kBits:
      std::snprintf(value, sizeof value, "0x%08x", *reinterpret_cast<const UInt_t*>(a));
      break;
    case TStreamerElement::kLong64:
      std::snprintf(value, sizeof value, "%lld", *reinterpret_cast<const Long64_t*>(a));
      break;
    case TStreamerElement::kFloat:
      std::snprintf(value, sizeof value, "%g", *reinterpret_cast<const Float_t*>(a));
      break;
    case TStreamerElement::kDouble:
      std::snprintf(value, sizeof value, "%g", *reinterpret_cast<const Double_t*>(a));
      break;
    case TStreamerElement::kTString:
      std::snprintf(value, sizeof value, "%s", reinterpret_cast<const TString*>(a)->Data());
      break;
    case TStreamerElement::kObjectp:
    case TStreamerElement::kObjectP:
      // Pointer members print the stored pointer; other kinds print the member's own address.
      std::snprintf(value, sizeof value, "->%p", *reinterpret_cast<const void* const*>(a));
      break;
    default:
      std::snprintf(value, sizeof value, "->%p", addr);
      break;
    }
    if (bt != t) name += "[" + std::to_string(e->GetArrayLength()) + "]";
    std::printf("%-30s%-20s%s\n", name.c_str(), value, e->GetTitle());
  }
};

} // namespace

void TClass::Dump(const void* obj) const {
  // TObject-derived objects report their own name; others show the class name.
  const char* name = fIsTObject ? static_cast<const TObject*>(obj)->GetName() : fName.c_str();
  std::printf("==> Dumping object at: 0x%016zx, name=%s, class=%s\n\n",
              reinterpret_cast<size_t>(obj), name, fName.c_str());
  DumpInspector insp;
  ShowMembers(obj, insp, "");
}
