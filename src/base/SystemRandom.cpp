/*
 * Seeds the Mersenne Twister from four random_device draws through a seed_seq.
 */
#include "base/SystemRandom.h"

namespace servo {

SystemRandom::SystemRandom() {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    engine_.seed(seed);
}

} // namespace servo
