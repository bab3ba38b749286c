#include "params/Conversions.h"

#include <cfenv>
#include <cmath>
#include <cstdint>

namespace servo::conv {

std::uint8_t truncLow8(long double value) {
    if (!std::isfinite(value)) return 0;
    // Wrap into one period of 256 first so that the integer conversion cannot overflow.
    const long double t = std::trunc(value);
    const long double wrapped = std::fmod(t, 256.0L);
    const auto whole = static_cast<std::int64_t>(wrapped);
    return static_cast<std::uint8_t>(whole & 0xFF);
}

long double roundEven(long double value) {
    // nearbyint follows the current rounding mode, which the program never changes from
    // round-to-nearest-even; say so explicitly rather than rely on it.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double r = std::nearbyint(value);
    std::fesetround(saved);
    return r;
}

double overloadPwmToPercent(std::uint8_t value) {
    const long double percent = static_cast<long double>(value) * 100.0L * (1.0L / 255.0L);
    return static_cast<float>(percent);
}

std::uint8_t percentToOverloadPwm(double percent) {
    const long double scaled = roundEven(static_cast<long double>(percent) * 255.0L);
    if (!std::isfinite(scaled)) return 0;
    // Whole-number division; only the low 8 bits of the quotient are kept, so wrapping the
    // dividend by a multiple of 25600 first changes nothing and keeps it in range.
    const auto whole = static_cast<std::int64_t>(std::fmod(scaled, 25600.0L));
    return static_cast<std::uint8_t>((whole / 100) & 0xFF);
}

double time850ToSeconds(std::uint8_t value) {
    return value * 0.102;
}

std::uint8_t secondsToTime850(double seconds) {
    const float units = static_cast<float>(static_cast<long double>(seconds) * 9.803921568627452L);
    return truncLow8(units);
}

double time438ToSeconds(std::uint8_t value) {
    return value * 0.077;
}

std::uint8_t secondsToTime438(double seconds) {
    const float units =
        static_cast<float>((static_cast<long double>(seconds) + 0.001L) * 12.987012987012987L);
    return truncLow8(units);
}

float ppmUnitsToMicroseconds(std::uint16_t units) {
    return static_cast<float>(static_cast<long double>(units) * (8.0L / 49.0L));
}

} // namespace servo::conv
