// The one instance of each global record of the generation core.
#include "core/base/records.h"

NeworkRecord nework{};
VcworkRecord vcwork{};
VcvrtxRecord vcvrtx{};
PosinnucRecord posinnuc{};
VeskcardRecord veskcard{};
VesktargetRecord vesktarget{};
NenuprRecord nenupr{};
NeffprRecord neffpr{};
VeskdisRecord veskdis{};
VeskcohRecord veskcoh{};
NevccardRecord nevccard{};
EftargetRecord eftarget{};
NrtaergetRecord nrtaerget{};
NemdlsRecord nemdls{};
VeskmodelRecord veskmodel{};
VeskversionRecord veskversion{};
Neint3Record neint3{};
QecrsRecord qecrs{};
