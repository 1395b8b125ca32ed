// The one instance of each global record of the hadron transport.
#include "nucleus/records.h"

NucresRecord nucres{};
SecondaryBuffer piinth{};
SecondaryBuffer omegaout{};
