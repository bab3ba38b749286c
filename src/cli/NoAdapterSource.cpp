// A build without hidapi (the Windows cross build on a system that has no hidapi for it):
// no adapter is ever present, so every command on real adapters ends with "no adapter
// found"; --sim works as everywhere.
#include "cli/DeviceSource.h"
#include "cli/Doctor.h"

#include <cerrno>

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

class NoAdapterDoctorSystem : public DoctorSystem {
public:
    std::vector<Node> adapters() override { return {}; }
    std::unique_ptr<HidDevice> open(const std::string&, int& error) override {
        error = ENODEV;
        return nullptr;
    }
    std::optional<std::string> udevRule() override {
        return std::string("not needed (built without hidapi)");
    }
    std::string nodeAccess(const std::string&) override { return {}; }
};

} // namespace

std::unique_ptr<DoctorSystem> MakeHidapiDoctorSystem(Clock&) {
    return std::make_unique<NoAdapterDoctorSystem>();
}

std::unique_ptr<DeviceSource> makeAdapterSource(Clock&) {
    return std::make_unique<NoAdapterSource>();
}

} // namespace servo::cli
