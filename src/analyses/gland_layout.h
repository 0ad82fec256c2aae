#pragma once
// The gland system as plants usually pipe it, in one step: every seal's outermost chamber to the
// suction, the next one inward to the sealing steam, the rest closed.
#include "model/project.h"

// The headers it uses: a fixed header with a supply state is the sealing steam, the fixed one
// without a state at the lowest pressure the suction; each is added when there is none. Every
// chamber of every present group is connected; a state solved for another connection goes.
void applyTypicalGlandLayout(Project& project);

// What it adds where a project has none: sealing steam at 1,03 bar and 160 °C (inside the limits
// below: 59,6 K of superheat), a suction at 0,97 bar.
inline constexpr double kTypicalSealingPressure = 1.03, kTypicalSealingTemperature = 160,
                        kTypicalSuctionPressure = 0.97;
// The limits plants hold the sealing steam to (the manual gives their sources), given to the
// sealing header it uses where that header has none of its own: at least 150 °C, at least 50 K
// of superheat, at most 300 °C.
inline constexpr double kTypicalSealingTMin = 150, kTypicalSealingSuperheatMin = 50, kTypicalSealingTMax = 300;
