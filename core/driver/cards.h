// Card files: the interaction and event-loop readers.
//
// Each reader takes the lines of its own prefix from the card file (the
// group extraction of core/base/cardextract.h), hands their key-and-value
// texts to the card parser in memory and echoes the values.
#pragma once

#include "core/base/cardextract.h"

// Interaction cards (group "VESK"): fills veskcard, vesktarget, nenupr,
// neffpr, veskdis, veskcoh, seeds the generators, sets up the target and
// reads the "NUCRES" cards.
void necard();

// Event-loop cards (group "EVCT") into nevccard.
void necardev();
