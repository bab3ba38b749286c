// The adapter's replies: an HID controller whose device answers every report with bytes
// from the input, driving the whole program through servo::Programmer — arrival and first
// contact, poll ticks, Read, Write and Default (with and without Shift, so the encrypted
// parameter files come in), unplugging, and the firmware update.
//
// Input, consumed as the program asks: an action byte per step from the end, and per
// report a control byte and the reply bytes. Dialogs take their answers from the input too.
#include "FuzzSupport.h"

#include "core/Programmer.h"
#include "files/ConfigFile.h"
#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareText.h"
#include "link/Report.h"
#include "params/ParamImage.h"
#include "sim/SimWorld.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>

namespace {

// Files the dialogs offer, made once per process: firmware files (sound and damaged) and
// encrypted parameter files for a family-850 and a family-438 servo.
struct Files {
    std::string firmware, firmwareDamaged, config850, config438, missing, save;
};

std::string packFirmware(const char* name, const std::string& text) {
    const std::string packed = fuzz::scratchFile(name);
    std::vector<std::uint8_t> bytes;
    // 0x5A: key_fill of the settings
    if (!servo::PackFirmwareText(text, 0x5A, bytes)) std::abort();
    fuzz::writeFile(packed, bytes.data(), bytes.size());
    return packed;
}

std::string packConfig(const char* name, const char* servoName, unsigned n) {
    const auto keys = servo::ConfigFileKeysFrom(fuzz::settings());
    if (!keys) std::abort();
    std::vector<std::uint8_t> bytes(n);
    for (unsigned i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const servo::ConfigBlock cipher = servo::EncryptConfigText(
        servo::BuildConfigText(servoName, bytes.data(), n), keys->key, keys->iv);
    const std::string path = fuzz::scratchFile(name);
    fuzz::writeFile(path, cipher.data(), cipher.size());
    return path;
}

const Files& files() {
    static const Files f = {
        packFirmware("good.sfw", ":1234SRV850  @\r\n$0102\r\n:0400100001020304E2\r\n"
                                 ":02002000AA55DF\r\n:00000001FF\r\n"),
        packFirmware("damaged.sfw", ":1234SRV850  @\r\n:0400100001020304E3\r\n"),
        packConfig("s850.svc", "SRV850  ", 95),
        packConfig("s438.svc", "SRV438  ", 21),
        fuzz::scratchFile("missing.svc"),
        fuzz::scratchFile("saved.svc"),
    };
    return f;
}

// Answers from the input. Control byte of a write: 0xFF fails it. Control byte of a read:
// 0xFF fails it, 0xFE times out, anything else is a reply of (control % 65) bytes from the
// input, zero-filled.
class ReplyDevice : public servo::HidDevice {
public:
    ReplyDevice(FuzzedDataProvider& in, bool& held, std::string product)
        : in_(in), held_(held), product_(std::move(product)) {
        held_ = true;
    }
    ~ReplyDevice() override { held_ = false; }

    bool writeReport(const servo::ReportBytes& report) override {
        // Every report the program writes starts with the report identifier.
        FUZZ_CHECK(report[0] == servo::kReportId);
        return in_.ConsumeIntegral<std::uint8_t>() != 0xFF;
    }
    ReadResult readReport(servo::ReportBytes& report, int timeoutMs) override {
        FUZZ_CHECK(timeoutMs > 0);
        const auto control = in_.ConsumeIntegral<std::uint8_t>();
        if (control == 0xFF) return ReadResult::Failed;
        if (control == 0xFE) return ReadResult::TimedOut;
        report.fill(0);
        const std::vector<std::uint8_t> bytes = in_.ConsumeBytes<std::uint8_t>(control % 65);
        std::copy(bytes.begin(), bytes.end(), report.begin());
        return ReadResult::Ok;
    }
    void dropPendingInput() override {}
    std::string productString() override { return product_; }

private:
    FuzzedDataProvider& in_;
    bool& held_;
    std::string product_;
};

class Controller : public servo::HidController {
public:
    explicit Controller(FuzzedDataProvider& in) : in_(in) {}
    void setEvents(Events events) override { events_ = std::move(events); }
    std::unique_ptr<servo::HidDevice> checkOut(std::uint16_t vendor,
                                               std::uint16_t product) override {
        FUZZ_CHECK(vendor == servo::kAdapterVendor && product == servo::kAdapterProduct);
        if (held_) return nullptr;
        switch (in_.ConsumeIntegralInRange<int>(0, 4)) {
        case 0:
            return std::make_unique<ReplyDevice>(in_, held_, "Servo Adapter");
        case 1:
            return std::make_unique<ReplyDevice>(in_, held_, "Servo Adapter V1.2");
        case 2:
            return nullptr; // held by another program
        case 3:
            // Present, but the system refuses to open it.
            if (events_.denied)
                events_.denied({"fuzz:0", servo::kAdapterVendor, servo::kAdapterProduct});
            return nullptr;
        default:
            return std::make_unique<ReplyDevice>(in_, held_, in_.ConsumeRandomLengthString(24));
        }
    }

    void plugAdapter() {
        if (events_.arrival)
            events_.arrival({"fuzz:0", servo::kAdapterVendor, servo::kAdapterProduct});
    }
    void plugOther() {
        if (events_.arrival) events_.arrival({"fuzz:1", 0x046D, 0xC077});
    }
    void unplug() {
        // Only a held device raises the event.
        if (held_ && events_.unplug) events_.unplug();
    }

private:
    FuzzedDataProvider& in_;
    Events events_;
    bool held_ = false;
};

class Dialogs : public servo::FileDialogPort, public servo::DialogPort {
public:
    Dialogs(FuzzedDataProvider& in, Controller& hid, servo::PollTimer& timer)
        : in_(in), hid_(hid), timer_(timer) {}
    servo::Programmer* programmer = nullptr;

    std::optional<std::string> openFile(const std::string&, int filterIndex) override {
        whileOpen();
        const Files& f = files();
        switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return std::nullopt;
        case 1:
            return filterIndex == servo::kFirmwareFilterIndex ? f.firmware : f.config850;
        case 2:
            return filterIndex == servo::kFirmwareFilterIndex ? f.firmwareDamaged : f.config438;
        default:
            return f.missing;
        }
    }
    std::optional<std::string> saveFile(const std::string&, int) override {
        whileOpen();
        if (in_.ConsumeBool()) return std::nullopt;
        return files().save;
    }
    bool askFirmwareWarning(const std::string&, int, int) override {
        whileOpen();
        return in_.ConsumeBool();
    }
    void showAdvancedPower(int, int) override {}

private:
    // A modal dialog keeps the event loop running: the poll may tick and the adapter may
    // come or go before the user answers.
    void whileOpen() {
        switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
        case 1:
            if (timer_.isEnabled() && programmer) programmer->pollTick();
            break;
        case 2:
            hid_.unplug();
            break;
        case 3:
            hid_.plugAdapter();
            break;
        default:
            break;
        }
    }

    FuzzedDataProvider& in_;
    Controller& hid_;
    servo::PollTimer& timer_;
};

class Random : public servo::RandomPort {
public:
    std::uint32_t next() override { return state_ = state_ * 1664525u + 1013904223u; }

private:
    std::uint32_t state_ = 7;
};

class Progress : public servo::ProgressPort {
public:
    void progress(double fraction, const std::string&) override {
        FUZZ_CHECK(fraction >= 0.0 && fraction <= 1.0);
        FUZZ_CHECK(!ended);
    }
    void finished() override { ended = true; }
    bool ended = false;
};

bool knownFamily(servo::ServoFamily f) {
    return f == servo::family::None || f == servo::family::F850 || f == servo::family::F855 ||
           f == servo::family::F438 || f == servo::family::F760;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    files(); // made before any input is read, so that every run starts alike
    FuzzedDataProvider in(data, size);

    Controller hid(in);
    fuzz::QuietPane pane;
    static const bool trace = std::getenv("SERVOFUZZ_TRACE") != nullptr;
    pane.keepHistory = trace;
    servo::sim::ScriptedTimer timer;
    fuzz::CountingClock clock;
    Dialogs dialogs(in, hid, timer);
    fuzz::QuietNotice notice;
    Random random;
    Progress progress;
    servo::Programmer programmer(servo::ProgrammerPorts{
        hid, pane, timer, clock, dialogs, dialogs, notice, random, progress, fuzz::settings()});
    dialogs.programmer = &programmer;
    programmer.start();
    servo::LinkState& link = programmer.link();

    for (int step = 0; step < 48 && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange<int>(0, 15)) {
        case 0:
        case 1:
            hid.plugAdapter();
            break;
        case 2:
            hid.plugOther();
            break;
        case 3:
            hid.unplug();
            break;
        case 4:
            programmer.read(false);
            break;
        case 5:
            programmer.read(true);
            break;
        case 6:
            programmer.write(false);
            break;
        case 7:
            programmer.write(true);
            break;
        case 8:
            programmer.restoreDefaults();
            break;
        case 9:
        case 10: {
            progress.ended = false;
            programmer.updateFirmware(in.ConsumeBool());
            FUZZ_CHECK(progress.ended);
            break;
        }
        default:
            // The timer fires only while it is on.
            if (timer.isEnabled()) programmer.pollTick();
            break;
        }
        FUZZ_CHECK(link.AdapterCheckedOut == (link.Adapter != nullptr));
        FUZZ_CHECK(!link.AdapterReady || link.Adapter);
        FUZZ_CHECK(knownFamily(link.Family));
        FUZZ_CHECK(link.ServoName.size() <= 8);
    }
    programmer.release();
    // Replaying one input with SERVOFUZZ_TRACE set shows what the program said.
    if (pane.keepHistory)
        for (const std::string& line : pane.history)
            std::fprintf(stderr, "pane: %s\n", line.c_str());
    return 0;
}
