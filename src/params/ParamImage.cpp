/*
 * Holds the fixed family table and looks layouts up by family code, and builds the family-438
 * write frame from an image in place.
 */
#include "params/ParamImage.h"

#include "params/Codecs.h"

#include <algorithm>

namespace servo {

namespace {

constexpr FamilyLayout kFamilies[] = {
    {family::F850, kImageSize, 0x0000, 0x0000, kImageSize, false, PanelPage::Aas, &LoadPanel850,
     &StorePanel850},
    {family::F855, kImageSize, 0x0000, 0x0000, kImageSize, false, PanelPage::Upl, &LoadPanelUpl,
     &StorePanelUpl},
    {family::F438, kImage438Size, 0x55A7, 0x55A9, kFrame438Size, true, PanelPage::Aas,
     &LoadPanel438, &StorePanel438},
    {family::F760, kImageSize, 0x0000, 0x0000, kImageSize, false, std::nullopt, nullptr, nullptr},
};

} // namespace

const FamilyLayout* familyLayout(ServoFamily family) {
    for (const FamilyLayout& f : kFamilies)
        if (f.family == family) return &f;
    return nullptr;
}

bool BuildParamFrame(std::span<std::uint8_t> buffer) {
    if (buffer.size() < kFrame438Size) return false;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 21; ++i)
        sum = static_cast<std::uint8_t>(sum + buffer[i]);
    // The sum is taken first, then bytes 0..20 move to 1..21, copied backward because the ranges
    // overlap, freeing byte 0 for the marker and byte 22 for the sum.
    std::copy_backward(buffer.begin(), buffer.begin() + 21, buffer.begin() + 22);
    buffer[0] = 0xA9;
    buffer[22] = sum;
    return true;
}

} // namespace servo
