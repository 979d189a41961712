// The samples and lights that the operator lays before the simulated instrument: the patch, the
// printed strip with its paper, the display's and the projector's white and the room's light, one
// value per band (380 nm to 730 nm in 10 nm steps). ChartLab.py computes the strip's L*a*b* from
// the same curves for the example's chart. Test equipment only.
#pragma once

#include "Simulator/SimulatorTypes.h"

#include <string>
#include <vector>

namespace Ostrel::Tests::Operator {

/// A patch or light with a name for the operator's narration.
struct NamedBandsType {
    std::string name;
    Simulator::BandArray bands;
};

/// The single patch: an orange ink on paper.
NamedBandsType Patch();
/// The paper of the strip and its patches in chart order.
Simulator::BandArray StripPaper();
std::vector<NamedBandsType> StripPatches();
/// A display showing white, near daylight of 6500 K, in the instrument's light units.
NamedBandsType DisplayWhite();
/// A projector's white, near daylight of 6500 K and dimmer than the display, in the instrument's
/// light units.
NamedBandsType ProjectorWhite();
/// The room's light, a tungsten lamp of about 2856 K, in the instrument's light units.
NamedBandsType RoomLight();

} // namespace Ostrel::Tests::Operator
