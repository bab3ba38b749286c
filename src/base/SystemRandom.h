// Random numbers for the program's ports, seeded unpredictably from the system.
#pragma once

#include "base/Ports.h"

#include <cstdint>
#include <random>

namespace servo {

class SystemRandom : public RandomPort {
public:
    SystemRandom();
    std::uint32_t next() override { return engine_(); }

private:
    std::mt19937 engine_;
};

} // namespace servo
