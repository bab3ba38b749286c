// Value conversions between image bytes and the panel's real-valued model values. They
// keep the servo tool's arithmetic exactly (extended precision, binary32 rounding,
// truncation), so every byte decodes and encodes back to itself.
#pragma once

#include <cstdint>

namespace servo::conv {

// Overload PWM byte to percent: value x 100 x (1/255) in extended precision, rounded to
// binary32.
double overloadPwmToPercent(std::uint8_t value);
// Percent x 255, rounded to nearest (ties to even), divided by 100 dropping the
// remainder; low 8 bits.
std::uint8_t percentToOverloadPwm(double percent);

// Family 850 overload time: value x 0.102 s.
double time850ToSeconds(std::uint8_t value);
// Seconds x (1/0.102), rounded to binary32, truncated toward zero; low 8 bits.
std::uint8_t secondsToTime850(double seconds);

// Family 438 overload time: value x 0.077 s.
double time438ToSeconds(std::uint8_t value);
// (seconds + 0.001) x (1/0.077), rounded to binary32, truncated toward zero; low 8 bits.
std::uint8_t secondsToTime438(double seconds);

// Family 850 PPM pulse limit (units of 8/49 us) to microseconds, rounded to binary32.
float ppmUnitsToMicroseconds(std::uint16_t units);

// Truncates toward zero and keeps the low 8 bits; non-finite values give 0.
std::uint8_t truncLow8(long double value);

// Rounds to the nearest whole number, ties to even.
long double roundEven(long double value);

// The sensitivity slider's levels by position, as the label and the plain parameters name
// them; sensitivityName clamps the position to 0-3.
inline constexpr const char* kSensitivityNames[] = {"Ultra High", "High", "Medium", "Low"};
inline const char* sensitivityName(int position) {
    return kSensitivityNames[position < 0 ? 0 : position > 3 ? 3 : position];
}

} // namespace servo::conv
