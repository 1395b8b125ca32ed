// Streamer information of ROOT's own classes, as ROOT 6.24 writes it into
// a file holding a tree (class versions, checksums, members, titles).
// Readers such as JSROOT decode the tree record through these.
#include <cstring>
#include <string>
#include <vector>

#include "deps/root/TClass.h"

namespace {

// Picks which TStreamerElement subclass vroot_core_info builds for a row. It is separate from the
// numeric ROOT type code in Element::type, so a base row can carry type 0, 66 or 67 and still be
// built as a TStreamerBase.
enum Kind { kBase, kBasicType, kString, kBasicPointer, kObject, kObjectPointer, kObjectAny, kSTL };

// One row of the table, in the order of the element constructors' arguments. Which fields are read
// depends on kind: version goes to TStreamerBase as the base version or to TStreamerBasicPointer
// as the count version; countName and countClass are read only for kBasicPointer; stlType and
// ctype only for kSTL. Other kinds ignore those fields, so they hold 0 or nullptr.
struct Element {
  Kind kind;
  const char* typeName;
  const char* name;
  int type;
  // Byte size recorded in the file. vroot_core_info sets it with SetSize after construction, so
  // this value wins over anything the constructor computes. Examples: 24 for a TString, 8 for
  // Long64_t and pointers, 64 for an embedded TObjArray.
  int size;
  // A nonzero value becomes one dimension with this maximum index. For example, 3 gives fArrayDim
  // 1 and fMaxIndex[0] 3.
  int arrayLength; // one dimension, 0 for none
  const char* title;
  int version; // base version, or version of the class holding the count
  const char* countName;
  const char* countClass;
  // STL fields, passed only to TStreamerSTL. For example, TRefTable's fProcessGUIDs row carries
  // stlType 1 and ctype 61.
  int stlType;
  int ctype;
};

// One class description. find matches name exactly with strcmp. version and checksum are copied
// into the TStreamerInfo, and elements are turned into streamer elements in vector order.
struct Info {
  const char* name;
  int version;
  unsigned checksum;
  // Order is significant: AddElement appends, so the element order here is the member order of the
  // built TStreamerInfo. An empty list, as for TString, yields an info with no elements.
  std::vector<Element> elements;
};

// Never destroyed: files still open at the end of the process are written
// after the static objects have gone.
const std::vector<Info>& table() {
  // A function-local static is initialised once, on the first call, and C++11 makes that
  // initialisation thread-safe. Binding a reference to a heap vector that is never deleted keeps
  // the rows and their string pointers valid for the whole process. Pointer members use kOffsetP
  // plus the basic code: 56 is 40 + kLong64 16, and 43 is 40 + kInt 3. Their counters, such as
  // fNClusterRange and fMaxBaskets, carry kCounter 6.
  static const std::vector<Info>& t = *new std::vector<Info>{
      {"TObject",
       1,
       0x901bc02du,
       {
           {kBasicType, "unsigned int", "fUniqueID", 13, 4, 0, "object unique identifier", 0,
            nullptr, nullptr, 0, 0},
           {kBasicType, "unsigned int", "fBits", 15, 4, 0, "bit field status word", 0, nullptr,
            nullptr, 0, 0},
       }},
      {"TNamed",
       1,
       0xdfb74a3cu,
       {
           {kBase, "BASE", "TObject", 66, 0, 0, "Basic ROOT object", 1, nullptr, nullptr, 0, 0},
           {kString, "TString", "fName", 65, 24, 0, "object identifier", 0, nullptr, nullptr, 0, 0},
           {kString, "TString", "fTitle", 65, 24, 0, "object title", 0, nullptr, nullptr, 0, 0},
       }},
      {"TList",
       5,
       0x69c5c3bbu,
       {
           {kBase, "BASE", "TSeqCollection", 0, 0, 0, "Sequenceable collection ABC", 0, nullptr,
            nullptr, 0, 0},
       }},
      {"TSeqCollection",
       0,
       0xfc6c3bc6u,
       {
           {kBase, "BASE", "TCollection", 0, 0, 0, "Collection abstract base class", 3, nullptr,
            nullptr, 0, 0},
       }},
      {"TCollection",
       3,
       0x57e3cb9cu,
       {
           {kBase, "BASE", "TObject", 66, 0, 0, "Basic ROOT object", 1, nullptr, nullptr, 0, 0},
           {kString, "TString", "fName", 65, 24, 0, "name of the collection", 0, nullptr, nullptr,
            0, 0},
           {kBasicType, "int", "fSize", 3, 4, 0, "number of elements in collection", 0, nullptr,
            nullptr, 0, 0},
       }},
      {"TObjArray",
       3,
       0xa99e6552u,
       {
           {kBase, "BASE", "TSeqCollection", 0, 0, 0, "Sequenceable collection ABC", 0, nullptr,
            nullptr, 0, 0},
           {kBasicType, "int", "fLowerBound", 3, 4, 0, "Lower bound of the array", 0, nullptr,
            nullptr, 0, 0},
           {kBasicType, "int", "fLast", 3, 4, 0, "Last element in array containing an object", 0,
            nullptr, nullptr, 0, 0},
       }},
      {"TString", 2, 0x17419u, {}},
      {"TTree",
       20,
       0x7264e07fu,
       {
           {kBase, "BASE", "TNamed", 67, 0, 0, "The basis for a named object (name, title)", 1,
            nullptr, nullptr, 0, 0},
           {kBase, "BASE", "TAttLine", 0, 0, 0, "Line attributes", 2, nullptr, nullptr, 0, 0},
           {kBase, "BASE", "TAttFill", 0, 0, 0, "Fill area attributes", 2, nullptr, nullptr, 0, 0},
           {kBase, "BASE", "TAttMarker", 0, 0, 0, "Marker attributes", 2, nullptr, nullptr, 0, 0},
           {kBasicType, "Long64_t", "fEntries", 16, 8, 0, "Number of entries", 0, nullptr, nullptr,
            0, 0},
           {kBasicType, "Long64_t", "fTotBytes", 16, 8, 0,
            "Total number of bytes in all branches before compression", 0, nullptr, nullptr, 0, 0},
           {kBasicType, "Long64_t", "fZipBytes", 16, 8, 0,
            "Total number of bytes in all branches after compression", 0, nullptr, nullptr, 0, 0},
           {kBasicType, "Long64_t", "fSavedBytes", 16, 8, 0, "Number of autosaved bytes", 0,
            nullptr, nullptr, 0, 0},
           {kBasicType, "Long64_t", "fFlushedBytes", 16, 8, 0, "Number of auto-flushed bytes", 0,
            nullptr, nullptr, 0, 0},
           {kBasicType, "double", "fWeight", 8, 8, 0, "Tree weight (see TTree::SetWeight)", 0,
            nullptr, nullptr, 0, 0},
           {kBasicType, "int", "fTimerInterval", 3, 4, 0, "Timer interval in milliseconds", 0,
            nullptr, nullptr, 0, 0},
           {kBasicType, "int", "fScanField", 3, 4, 0, "Number of runs before prompting in Scan", 0,
            nullptr, nullptr, 0, 0},
           {kBasicType, "int", "fUpdate", 3, 4, 0, "Update frequency for EntryLoop", 0, nullptr,
            nullptr, 0, 0},
           {kBasicType, "int", "fDefaultEntryOffsetLen", 3, 4, 0,
            "Initial Length of fEntryOffset table in the basket buffers", 0, nullptr, nullptr, 0,
            0},
           {kBasicType, "int", "fNClusterRange", 6, 4, 0,
            "Number of Cluster range in addition to the one defined by 'AutoFlush'", 0, nullptr,
            nullptr, 0, 0},
           {kBasicType, "Long64_t", "fMaxEntries", 16, 8, 0,
            "Maximum number of entries in case of circular buffers", 0, nullptr, nullptr, 0, 0},
           {kBasicType, "Long64_t", "fMaxEntryLoop", 16, 8, 0,
            "Maximum number of entries to process", 0, nullptr, nullptr, 0, 0},
           {kBasicType, "Long64_t", "fMaxVirtualSize", 16, 8, 0,
            "Maximum total size of buffers kept in memory", 0, nullptr, nullptr, 0, 0},
           {kBasicType, "Long64_t", "fAutoSave", 16, 8, 0,
            "Autosave tree when fAutoSave entries written or -fAutoSave (compressed) bytes "
            "produced",
            0, nullptr, nullptr, 0, 0},
           {kBasicType, "Long64_t", "fAutoFlush", 16, 8, 0,
            "Auto-flush tree when fAutoFlush entries written or -fAutoFlush (compressed) bytes "
            "produced",
            0, nullptr, nullptr, 0, 0},
           {kBasicType, "Long64_t", "fEstimate", 16, 8, 0,
            "Number of entries to estimate histogram limits", 0, nullptr, nullptr, 0, 0},
           {kBasicPointer, "Long64_t*", "fClusterRangeEnd", 56, 8, 0,
            "[fNClusterRange] Last entry of a cluster range.", 20, "fNClusterRange", "TTree", 0, 0},
           {kBasicPointer, "Long64_t*", "fClusterSize", 56, 8, 0,
            "[fNClusterRange] Number of entries in each cluster for a given range.", 20,
            "fNClusterRange", "TTree", 0, 0},
           {kObjectAny, "ROOT::TIOFeatures", "fIOFeatures", 62, 1, 0,
            "IO features to define for newly-written baskets and branches.", 0, nullptr, nullptr, 0,
            0},
           {kObject, "TObjArray", "fBranches", 61, 64, 0, "List of Branches", 0, nullptr, nullptr,
            0, 0},
           {kObject, "TObjArray", "fLeaves", 61, 64, 0,
            "Direct pointers to individual branch leaves", 0, nullptr, nullptr, 0, 0},
           {kObjectPointer, "TList*", "fAliases", 64, 8, 0,
            "List of aliases for expressions based on the tree branches.", 0, nullptr, nullptr, 0,
            0},
           {kObjectAny, "TArrayD", "fIndexValues", 62, 24, 0, "Sorted index values", 0, nullptr,
            nullptr, 0, 0},
           {kObjectAny, "TArrayI", "fIndex", 62, 24, 0, "Index of sorted values", 0, nullptr,
            nullptr, 0, 0},
           {kObjectPointer, "TVirtualIndex*", "fTreeIndex", 64, 8, 0,
            "Pointer to the tree Index (if any)", 0, nullptr, nullptr, 0, 0},
           {kObjectPointer, "TList*", "fFriends", 64, 8, 0, "pointer to list of friend elements", 0,
            nullptr, nullptr, 0, 0},
           {kObjectPointer, "TList*", "fUserInfo", 64, 8, 0,
            "pointer to a list of user objects associated to this Tree", 0, nullptr, nullptr, 0, 0},
           {kObjectPointer, "TBranchRef*", "fBranchRef", 64, 8, 0,
            "Branch supporting the TRefTable (if any)", 0, nullptr, nullptr, 0, 0},
       }},
      {"TAttLine",
       2,
       0x94074549u,
       {
           {kBasicType, "short", "fLineColor", 2, 2, 0, "Line color", 0, nullptr, nullptr, 0, 0},
           {kBasicType, "short", "fLineStyle", 2, 2, 0, "Line style", 0, nullptr, nullptr, 0, 0},
           {kBasicType, "short", "fLineWidth", 2, 2, 0, "Line width", 0, nullptr, nullptr, 0, 0},
       }},
      {"TAttFill",
       2,
       0xffd92a92u,
       {
           {kBasicType, "short", "fFillColor", 2, 2, 0, "Fill area color", 0, nullptr, nullptr, 0,
            0},
           {kBasicType, "short", "fFillStyle", 2, 2, 0, "Fill area style", 0, nullptr, nullptr, 0,
            0},
       }},
      {"TAttMarker",
       2,
       0x291d8becu,
       {
           {kBasicType, "short", "fMarkerColor", 2, 2, 0, "Marker color", 0, nullptr, nullptr, 0,
            0},
           {kBasicType, "short", "fMarkerStyle", 2, 2, 0, "Marker style", 0, nullptr, nullptr, 0,
            0},
           {kBasicType, "float", "fMarkerSize", 5, 4, 0, "Marker size", 0, nullptr, nullptr, 0, 0},
       }},
      {"ROOT::TIOFeatures",
       1,
       0x1aa12f10u,
       {
           {kBasicType, "unsigned char", "fIOBits", 11, 1, 0, "", 0, nullptr, nullptr, 0, 0},
       }},
      {"TBranchElement",
       10,
       0xe74f5e63u,
       {
           {kBase, "BASE", "TBranch", 0, 0, 0, "Branch descriptor", 13, nullptr, nullptr, 0, 0},
           {kString, "TString", "fClassName", 65, 24, 0, "Class name of referenced object", 0,
            nullptr, nullptr, 0, 0},
           {kString, "TString", "fParentName", 65, 24, 0, "Name of parent class", 0, nullptr,
            nullptr, 0, 0},
           {kString, "TString", "fClonesName", 65, 24, 0, "Name of class in TClonesArray (if any)",
            0, nullptr, nullptr, 0, 0},
           {kBasicType, "unsigned int", "fCheckSum", 13, 4, 0, "CheckSum of class", 0, nullptr,
            nullptr, 0, 0},
           {kBasicType, "short", "fClassVersion", 2, 2, 0, "Version number of class", 0, nullptr,
            nullptr, 0, 0},
           {kBasicType, "int", "fID", 3, 4, 0, "element serial number in fInfo", 0, nullptr,
            nullptr, 0, 0},
           {kBasicType, "int", "fType", 3, 4, 0, "Branch type", 0, nullptr, nullptr, 0, 0},
           {kBasicType, "int", "fStreamerType", 3, 4, 0, "branch streamer type", 0, nullptr,
            nullptr, 0, 0},
           {kBasicType, "int", "fMaximum", 3, 4, 0,
            "Maximum entries for a TClonesArray or variable array", 0, nullptr, nullptr, 0, 0},
           {kObjectPointer, "TBranchElement*", "fBranchCount", 64, 8, 0,
            "pointer to primary branchcount branch", 0, nullptr, nullptr, 0, 0},
           {kObjectPointer, "TBranchElement*", "fBranchCount2", 64, 8, 0,
            "pointer to secondary branchcount branch", 0, nullptr, nullptr, 0, 0},
       }},
      {"TBranch",
       13,
       0x10978aacu,
       {
           {kBase, "BASE", "TNamed", 67, 0, 0, "The basis for a named object (name, title)", 1,
            nullptr, nullptr, 0, 0},
           {kBase, "BASE", "TAttFill", 0, 0, 0, "Fill area attributes", 2, nullptr, nullptr, 0, 0},
           {kBasicType, "int", "fCompress", 3, 4, 0, "Compression level and algorithm", 0, nullptr,
            nullptr, 0, 0},
           {kBasicType, "int", "fBasketSize", 3, 4, 0, "Initial Size of  Basket Buffer", 0, nullptr,
            nullptr, 0, 0},
           {kBasicType, "int", "fEntryOffsetLen", 3, 4, 0,
            "Initial Length of fEntryOffset table in the basket buffers", 0, nullptr, nullptr, 0,
            0},
           {kBasicType, "int", "fWriteBasket", 3, 4, 0, "Last basket number written", 0, nullptr,
            nullptr, 0, 0},
           {kBasicType, "Long64_t", "fEntryNumber", 16, 8, 0,
            "Current entry number (last one filled in this branch)", 0, nullptr, nullptr, 0, 0},
           {kObjectAny, "ROOT::TIOFeatures", "fIOFeatures", 62, 1, 0,
            "IO features for newly-created baskets.", 0, nullptr, nullptr, 0, 0},
           {kBasicType, "int", "fOffset", 3, 4, 0, "Offset of this branch", 0, nullptr, nullptr, 0,
            0},
           {kBasicType, "int", "fMaxBaskets", 6, 4, 0, "Maximum number of Baskets so far", 0,
            nullptr, nullptr, 0, 0},
           {kBasicType, "int", "fSplitLevel", 3, 4, 0, "Branch split level", 0, nullptr, nullptr, 0,
            0},
           {kBasicType, "Long64_t", "fEntries", 16, 8, 0, "Number of entries", 0, nullptr, nullptr,
            0, 0},
           {kBasicType, "Long64_t", "fFirstEntry", 16, 8, 0,
            "Number of the first entry in this branch", 0, nullptr, nullptr, 0, 0},
           {kBasicType, "Long64_t", "fTotBytes", 16, 8, 0,
            "Total number of bytes in all leaves before compression", 0, nullptr, nullptr, 0, 0},
           {kBasicType, "Long64_t", "fZipBytes", 16, 8, 0,
            "Total number of bytes in all leaves after compression", 0, nullptr, nullptr, 0, 0},
           {kObject, "TObjArray", "fBranches", 61, 64, 0, "-> List of Branches of this branch", 0,
            nullptr, nullptr, 0, 0},
           {kObject, "TObjArray", "fLeaves", 61, 64, 0, "-> List of leaves of this branch", 0,
            nullptr, nullptr, 0, 0},
           {kObject, "TObjArray", "fBaskets", 61, 64, 0, "-> List of baskets of this branch", 0,
            nullptr, nullptr, 0, 0},
           {kBasicPointer, "int*", "fBasketBytes", 43, 4, 0,
            "[fMaxBaskets] Length of baskets on file", 13, "fMaxBaskets", "TBranch", 0, 0},
           {kBasicPointer, "Long64_t*", "fBasketEntry", 56, 8, 0,
            "[fMaxBaskets] Table of first entry in each basket", 13, "fMaxBaskets", "TBranch", 0,
            0},
           {kBasicPointer, "Long64_t*", "fBasketSeek", 56, 8, 0,
            "[fMaxBaskets] Addresses of baskets on file", 13, "fMaxBaskets", "TBranch", 0, 0},
           {kString, "TString", "fFileName", 65, 24, 0,
            "Name of file where buffers are stored (\"\" if in same file as Tree header)", 0,
            nullptr, nullptr, 0, 0},
       }},
      {"TLeafElement",
       1,
       0xa04f8893u,
       {
           {kBase, "BASE", "TLeaf", 0, 0, 0, "Leaf: description of a Branch data type", 2, nullptr,
            nullptr, 0, 0},
           {kBasicType, "int", "fID", 3, 4, 0, "element serial number in fInfo", 0, nullptr,
            nullptr, 0, 0},
           {kBasicType, "int", "fType", 3, 4, 0, "leaf type", 0, nullptr, nullptr, 0, 0},
       }},
      {"TLeaf",
       2,
       0x6d1e8152u,
       {
           {kBase, "BASE", "TNamed", 67, 0, 0, "The basis for a named object (name, title)", 1,
            nullptr, nullptr, 0, 0},
           {kBasicType, "int", "fLen", 3, 4, 0,
            "Number of fixed length elements in the leaf's data.", 0, nullptr, nullptr, 0, 0},
           {kBasicType, "int", "fLenType", 3, 4, 0, "Number of bytes for this data type", 0,
            nullptr, nullptr, 0, 0},
           {kBasicType, "int", "fOffset", 3, 4, 0, "Offset in ClonesArray object (if one)", 0,
            nullptr, nullptr, 0, 0},
           {kBasicType, "bool", "fIsRange", 18, 1, 0,
            "(=kTRUE if leaf has a range, kFALSE otherwise).  This is equivalent to being a "
            "'leafcount'.  For a TLeafElement the range information is actually store in the "
            "TBranchElement.",
            0, nullptr, nullptr, 0, 0},
           {kBasicType, "bool", "fIsUnsigned", 18, 1, 0, "(=kTRUE if unsigned, kFALSE otherwise)",
            0, nullptr, nullptr, 0, 0},
           {kObjectPointer, "TLeaf*", "fLeafCount", 64, 8, 0,
            "Pointer to Leaf count if variable length (we do not own the counter)", 0, nullptr,
            nullptr, 0, 0},
       }},
      {"TBranchRef",
       1,
       0x2360b3fdu,
       {
           {kBase, "BASE", "TBranch", 0, 0, 0, "Branch descriptor", 13, nullptr, nullptr, 0, 0},
           {kObjectPointer, "TRefTable*", "fRefTable", 64, 8, 0, "pointer to the TRefTable", 0,
            nullptr, nullptr, 0, 0},
       }},
      {"TRefTable",
       3,
       0x8c895b85u,
       {
           {kBase, "BASE", "TObject", 66, 0, 0, "Basic ROOT object", 1, nullptr, nullptr, 0, 0},
           {kBasicType, "int", "fSize", 3, 4, 0, "dummy for backward compatibility", 0, nullptr,
            nullptr, 0, 0},
           {kObjectPointer, "TObjArray*", "fParents", 64, 8, 0,
            "array of Parent objects  (eg TTree branch) holding the referenced objects", 0, nullptr,
            nullptr, 0, 0},
           {kObjectPointer, "TObject*", "fOwner", 64, 8, 0, "Object owning this TRefTable", 0,
            nullptr, nullptr, 0, 0},
           {kSTL, "vector<string>", "fProcessGUIDs", 500, 24, 0,
            "UUIDs of TProcessIDs used in fParentIDs", 0, nullptr, nullptr, 1, 61},
       }},
  };
  // Returns the same vector on every call, so pointers taken from it by find stay valid.
  return t;
}

// Linear scan of the table that returns the first row whose name equals NAME exactly,
// case-sensitively. It returns nullptr when no row matches. NAME must not be null, because strcmp
// on a null pointer is undefined behaviour.
const Info* find(const char* name) {
  for (const Info& i : table())
    if (std::strcmp(i.name, name) == 0) return &i;
  return nullptr;
}

} // namespace

// Builds a fresh heap TStreamerInfo for a core class from its table row, or returns nullptr for a
// name not in the table. Every element gets offset 0. Each call allocates a new info and new
// elements, so two calls return distinct objects.
TStreamerInfo* vroot_core_info(const char* name) {
  const Info* in = find(name);
  if (!in) return nullptr;
  // The checksum is the table's recorded value, not the result of ComputeCheckSum, so the written
  // info carries exactly the value listed in the row.
  auto* info = new TStreamerInfo(in->name, in->version);
  info->SetCheckSum(in->checksum);
  for (const Element& e : in->elements) {
    TStreamerElement* el = nullptr;
    // The switch has a case for each of the eight Kind values, so el is always set before use
    // below. A new Kind without a case here would leave el null.
    switch (e.kind) {
    case kBase:
      // The row's version becomes the base class version. For example, TTree's TNamed base row
      // gives base version 1, and TBranchElement's TBranch base row gives 13.
      el = new TStreamerBase(e.name, e.title, 0, e.type, e.version);
      break;
    case kBasicType:
      // Basic types and TStrings are built the same way; only the subclass differs, and that
      // subclass is what decides the element's class name in the file.
      el = new TStreamerBasicType(e.name, e.title, 0, e.type, e.typeName);
      break;
    case kString:
      el = new TStreamerString(e.name, e.title, 0, e.type, e.typeName);
      break;
    case kBasicPointer:
      // For a pointer to an array, the count member's name, class and version travel together. For
      // example, TBranch's fBasketBytes is counted by fMaxBaskets of TBranch version 13, and
      // TTree's fClusterSize by fNClusterRange of TTree version 20.
      el = new TStreamerBasicPointer(e.name, e.title, 0, e.type, e.countName, e.countClass,
                                     e.version, e.typeName);
      break;
    case kObject:
      el = new TStreamerObject(e.name, e.title, 0, e.type, e.typeName);
      break;
    case kObjectPointer:
      // Object pointers keep their type name with the trailing star, such as "TList*", exactly as
      // the row spells it.
      el = new TStreamerObjectPointer(e.name, e.title, 0, e.type, e.typeName);
      break;
    case kObjectAny:
      el = new TStreamerObjectAny(e.name, e.title, 0, e.type, e.typeName);
      break;
    case kSTL:
      // Only the STL kind receives stlType and ctype; the other constructors have no parameters
      // for them.
      el = new TStreamerSTL(e.name, e.title, 0, e.type, e.typeName, e.stlType, e.ctype);
      break;
    }
    // Applied after construction for every kind, so base rows end up with size 0 as listed.
    el->SetSize(e.size);
    // Only one dimension can come from a row. A nonzero arrayLength becomes dimension count 1 with
    // that value as index 0's maximum; a zero arrayLength leaves the element's array fields at
    // their defaults.
    if (e.arrayLength) {
      el->SetArrayDim(1);
      el->SetMaxIndex(0, e.arrayLength);
    }
    // AddElement appends and clears fStepsDone, so the write steps are rebuilt from the complete
    // element list on the next write.
    info->AddElement(el);
  }
  return info;
}

// Checksum of a core class as ROOT records it (0 for an unknown name).
UInt_t vroot_core_checksum(const char* name) {
  // Returns 0 for an unknown name, so a caller cannot tell an unknown class from a recorded
  // checksum of 0 by this value alone.
  const Info* in = find(name);
  return in ? in->checksum : 0;
}

// Creates and registers a TClass, but only for the nine names listed in infoOnly. Any other name
// returns nullptr, including names that have a table row but are not listed, such as TTree or
// TBranch. The title passed in comes from infoOnly, not from the table's element titles.
TClass* vroot_core_class(const char* name) {
  // Only classes that exist here as descriptions; the others register
  // themselves with their C++ type.
  static const char* const infoOnly[][2] = {
      {"TAttLine", "Line attributes"},
      {"TAttFill", "Fill area attributes"},
      {"TAttMarker", "Marker attributes"},
      {"ROOT::TIOFeatures", "IO features"},
      {"TSeqCollection", "Sequenceable collection ABC"},
      {"TCollection", "Collection abstract base class"},
      {"TString", "Basic string class"},
      {"TBranchRef", "Branch supporting the TRefTable"},
      {"TRefTable", "Table of referenced objects during an I/O operation"},
  };
  // Walks the pairs in order and skips every entry whose name differs; the first exact strcmp
  // match is the only one used.
  for (const auto& [n, title] : infoOnly) {
    if (std::strcmp(n, name) != 0) continue;
    // Every name in infoOnly has a row in the table, so in is not null here. Adding a name to
    // infoOnly without a matching table row would dereference null on the next line.
    const Info* in = find(name);
    // The table's int version is narrowed to Version_t. All versions used by these nine rows (0 to
    // 3) fit.
    auto* cl = new TClass(name, static_cast<Version_t>(in->version), title, 0);
    // vroot_core_info runs its own lookup and builds a new TStreamerInfo, which is handed to the
    // class. The checksum set on the next line is the same value already stored in that info.
    cl->SetStreamerInfo(vroot_core_info(name));
    cl->SetCheckSum(in->checksum);
    // Each call builds a new TClass and streamer info, even for a name seen before. What happens
    // with a repeated name, and which pointer comes back, is decided by TClass::Register, whose
    // result is returned as is.
    return TClass::Register(cl);
  }
  return nullptr;
}
