// The servo programmer wired to the simulated adapter instead of USB: a simulated adapter
// with a family-850 servo in it arrives right after start.
#include "app/QtPorts.h"
#include "app/Startup.h"
#include "sim/SimWorld.h"

int main(int argc, char** argv) {
    servo::app::SystemClock clock;
    servo::sim::SimWorld world;
    return servo::app::runProgram(
        argc, argv, [&]() -> servo::HidController& { return world; }, clock,
        [&] {
            world.plugServo(servo::family::F850);
            world.plugAdapter();
        });
}
