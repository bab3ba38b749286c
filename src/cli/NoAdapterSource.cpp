// A build without hidapi (the Windows cross build on a system that has no hidapi for it):
// no adapter is ever present, so every command on real adapters ends with "no adapter
// found"; --sim works as everywhere.
#include "cli/DeviceSource.h"

namespace servo::cli {
namespace {

class NoController : public HidController {
public:
    void setEvents(Events) override {}
    std::unique_ptr<HidDevice> checkOut(std::uint16_t, std::uint16_t) override { return nullptr; }
};

class NoAdapterSource : public DeviceSource {
public:
    HidController& controller() override { return controller_; }
    void start() override {}
    std::vector<ListedAdapter> list() override { return {}; }

private:
    NoController controller_;
};

} // namespace

std::unique_ptr<DeviceSource> makeAdapterSource(Clock&) {
    return std::make_unique<NoAdapterSource>();
}

} // namespace servo::cli
