// The panel codecs: decoders configure the panel for a family and show an image's values;
// encoders patch an existing image with the panel's values, leaving every byte they do
// not own as it was. They never throw; false means the image was too short and nothing
// was done.
#pragma once

#include "params/PanelModel.h"

#include <cstdint>
#include <span>

namespace servo {

// Family 850 (95 bytes). The decoder enables "Default" and "UPF" only when the model's
// LinkState has RecentServo set.
bool LoadPanel850(PanelModel& panel, std::span<const std::uint8_t> image);
bool StorePanel850(PanelModel& panel, std::span<std::uint8_t> image);

// Family 855, "UPL" (95 bytes).
bool LoadPanelUpl(PanelModel& panel, std::span<const std::uint8_t> image);
bool StorePanelUpl(PanelModel& panel, std::span<std::uint8_t> image);

// Family 438 (22 bytes). The encoder patches bytes 0 to 20 and leaves byte 21.
bool LoadPanel438(PanelModel& panel, std::span<const std::uint8_t> image);
bool StorePanel438(PanelModel& panel, std::span<std::uint8_t> image);

} // namespace servo
