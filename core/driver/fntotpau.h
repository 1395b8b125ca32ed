// Total cross section per target nucleon, summed over the interaction-mode
// slots as the mode selection weighs them.
#pragma once

// Total cross section (1e-38 cm^2 per target nucleon) of neutrino code
// CODE at energy E (GeV): every slot's cross section times its target
// share and its per-mode factor of the cards, summed in slot order in
// single precision; the antineutrino slots for CODE <= 0.  Above 1000 GeV
// the single-pion, eta and kaon tables are read at 999.999 GeV.
float fntotpau(int code, float e);
