// The one instance of each global record of the hadron transport.
#include "nucleus/records.h"

NucresRecord nucres{};
SecondaryBuffer piinth{};
SecondaryBuffer omegaout{};

CollParticleRecord nrint{};
CollParticleRecord nucint{};
CollFrameRecord nrcms{};
CollFrameRecord nuccms{};
NucnewprdRecord nucnewprd{};
NucpartRecord nucpart{0.5f};
PartnucintRecord partnucint{};
NrstackRecord nrstack{};
NrdisRecord nrdis{};
NrpartRecord nrpart{};
