// Basic types and the class macros of the ROOT layer.
//
// ClassDef declares, inside a class derived from TObject, the static and
// virtual operations that tie the class to its dictionary entry (TClass):
// Class(), Class_Name(), Class_Version(), Dictionary(), the file/line
// accessors, IsA(), ShowMembers() and Streamer().  ClassImp, placed in the
// class's implementation file, defines them and registers the class when
// its library is loaded.  The class's Dictionary() (written next to it)
// describes its persistent members.
#pragma once

#include <cstddef>
#include <cstdint>

using Char_t = char;
using UChar_t = unsigned char;
using Short_t = short;
using UShort_t = unsigned short;
using Int_t = int;
using UInt_t = unsigned int;
using Long_t = long;
using ULong_t = unsigned long;
using Long64_t = long long;
using ULong64_t = unsigned long long;
using Float_t = float;
using Double_t = double;
using Double32_t = double;
using Float16_t = float;
using Bool_t = bool;
using Version_t = short;
using Option_t = const char;
using Ssiz_t = int;

constexpr Bool_t kTRUE = true;
constexpr Bool_t kFALSE = false;

constexpr UInt_t BIT(int n) { return 1u << n; }

class TClass;
class TBuffer;
class TMemberInspector;

#define VROOT_CLASSDEF_COMMON(name, id)                                                            \
private:                                                                                           \
  static TClass* fgIsA;                                                                            \
                                                                                                   \
public:                                                                                            \
  static TClass* Class();                                                                          \
  static const char* Class_Name();                                                                 \
  static Version_t Class_Version() { return id; }                                                  \
  static void Dictionary();                                                                        \
  static const char* DeclFileName() { return __FILE__; }                                           \
  static int DeclFileLine() { return __LINE__; }                                                   \
  static const char* ImplFileName();                                                               \
  static int ImplFileLine();                                                                       \
  void StreamerNVirtual(TBuffer& b) { name::Streamer(b); }

// For classes derived from TObject.
#define ClassDef(name, id)                                                                         \
  VROOT_CLASSDEF_COMMON(name, id)                                                                  \
  TClass* IsA() const override { return name::Class(); }                                           \
  void ShowMembers(TMemberInspector& insp, char* parent) override;                                 \
  void Streamer(TBuffer& b) override;

// Defines the class operations and registers the class at load time.
#define ClassImp(name)                                                                             \
  TClass* name::fgIsA = nullptr;                                                                   \
  TClass* name::Class() {                                                                          \
    if (!fgIsA) {                                                                                  \
      name::Dictionary();                                                                          \
      fgIsA = TClass::GetClass(#name);                                                             \
    }                                                                                              \
    return fgIsA;                                                                                  \
  }                                                                                                \
  const char* name::Class_Name() { return #name; }                                                 \
  const char* name::ImplFileName() { return __FILE__; }                                            \
  int name::ImplFileLine() { return __LINE__; }                                                    \
  void name::ShowMembers(TMemberInspector& insp, char* parent) {                                   \
    name::Class()->ShowMembers(this, insp, parent);                                                \
  }                                                                                                \
  namespace {                                                                                      \
  [[maybe_unused]] const bool vroot_registered_##name = (name::Class(), true);                     \
  }
