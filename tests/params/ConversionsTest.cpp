/*
 * Checks the helpers that turn servo parameter bytes into user units and back: overload PWM
 * percent, two time scales, and PPM units in microseconds. Encoders round or truncate and then
 * keep only the low 8 bits, so input outside the range wraps instead of saturating. Every byte
 * also survives a decode followed by an encode.
 */
#include "params/Conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace servo::conv {
namespace {

TEST(ConversionsTest, DecodedOverloadPercentIsABinary32Value) {
    for (int b = 0; b < 256; ++b) {
        const double p = overloadPwmToPercent(static_cast<std::uint8_t>(b));
        // The decoded percent must be exactly representable as a float, which holds when the
        // division is done in binary32 precision.
        EXPECT_EQ(static_cast<double>(static_cast<float>(p)), p) << b;
        EXPECT_NEAR(p, b * 100.0 / 255.0, 1e-5) << b;
    }
    EXPECT_EQ(overloadPwmToPercent(255), 100.0);
}

TEST(ConversionsTest, EncodeRoundsTiesToEvenAndTruncates) {
    struct Case {
        double percent;
        int want;
    };
    // percent x 255 rounded (ties to even), then divided by 100 dropping the remainder.
    const Case pwm[] = {{60, 153}, {100, 255},       {0, 0},      {0.39, 0},  {0.4, 1},
                        {1, 2},    {50, 127},        {101, 1},    {200, 254}, {-1, 254},
                        {0.2, 0},  {100.0 / 255, 1}, {99.99, 254}};
    // Example: 101 % gives 25755, divided by 100 is 257, whose low 8 bits are 1; −1 % gives −255,
    // then −2, which wraps to 254.
    for (const Case& c : pwm)
        EXPECT_EQ(percentToOverloadPwm(c.percent), c.want) << c.percent;

    // seconds / 0.102 as binary32, truncated; low 8 bits.
    const Case t850[] = {{1.5, 14},    {5, 49},  {10.5, 102}, {25.5, 250},
                         {26.01, 255}, {0.1, 0}, {0.102, 1},  {30, 38}};
    // Example: 30 s / 0.102 ≈ 294.1, truncated to 294, minus 256 gives 38.
    for (const Case& c : t850)
        EXPECT_EQ(secondsToTime850(c.percent), c.want) << c.percent;

    // (seconds + 0.001) / 0.077 as binary32, truncated; low 8 bits.
    const Case t438[] = {{1.5, 19}, {0.076, 1}, {0.075, 0}, {19.6, 254}, {19.635, 255}, {20, 3}};
    // Example: 20 s gives 20.001 / 0.077 ≈ 259.75, truncated to 259, which wraps to 3.
    for (const Case& c : t438)
        EXPECT_EQ(secondsToTime438(c.percent), c.want) << c.percent;
}

TEST(ConversionsTest, TimeBytesRoundTrip) {
    for (int b = 0; b < 256; ++b) {
        const auto v = static_cast<std::uint8_t>(b);
        // This holds for all 256 bytes, so truncation in the encoders never lands a decoded value
        // one step low.
        EXPECT_EQ(secondsToTime850(time850ToSeconds(v)), v);
        EXPECT_EQ(secondsToTime438(time438ToSeconds(v)), v);
        EXPECT_EQ(percentToOverloadPwm(overloadPwmToPercent(v)), v);
    }
}

TEST(ConversionsTest, HelpersRoundAndWrap) {
    EXPECT_EQ(roundEven(0.5L), 0);
    EXPECT_EQ(roundEven(1.5L), 2);
    EXPECT_EQ(roundEven(2.5L), 2);
    EXPECT_EQ(roundEven(-2.5L), -2);
    EXPECT_EQ(roundEven(2.5000001L), 3);
    EXPECT_EQ(truncLow8(255.9L), 255);
    EXPECT_EQ(truncLow8(256.7L), 0);
    EXPECT_EQ(truncLow8(300.9L), 44);
    // Truncation goes toward zero before wrapping, so −0.9 becomes 0 while −1.0 becomes 255.
    EXPECT_EQ(truncLow8(-0.9L), 0);
    EXPECT_EQ(truncLow8(-1.0L), 255);
    EXPECT_EQ(truncLow8(4611686018427387904.0L + 3), 3); // 2^62 + 3
    // Values too large to convert, NaN and infinity all give 0 instead of wrapping.
    EXPECT_EQ(truncLow8(1e30L), 0);
    EXPECT_EQ(truncLow8(std::numeric_limits<long double>::quiet_NaN()), 0);
    EXPECT_EQ(truncLow8(std::numeric_limits<long double>::infinity()), 0);
}

TEST(ConversionsTest, PpmUnitsToMicroseconds) {
    // Each pair pins the exact unit count at which the result first passes 2450 and 2005
    // microseconds.
    EXPECT_GT(ppmUnitsToMicroseconds(15007), 2450.0f);
    EXPECT_LE(ppmUnitsToMicroseconds(15006), 2450.0f);
    EXPECT_GT(ppmUnitsToMicroseconds(12281), 2005.0f);
    EXPECT_LE(ppmUnitsToMicroseconds(12280), 2005.0f);
    EXPECT_FLOAT_EQ(ppmUnitsToMicroseconds(15312), 2499.918367f);
}

} // namespace
} // namespace servo::conv
