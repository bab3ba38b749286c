/*
 * Runs one firmware update from the button click. Settings are read first, then run disables the
 * poll timer and queries the bootloader's version. It loads and checks the whole file, agrees a
 * session key, checks the header, and then streamLines sends each erase and data line as a
 * scrambled frame through sendFrame. Each failure leaves the bootloader, logs a line and mostly
 * restarts the poll through resumePoll. The exceptions are abandon and the stop request, which
 * leave the poll off. ProgressEnd closes the progress display on every return.
 */
#include "firmware/FirmwareUpdate.h"

#include "base/Hex.h"
#include "crypto/XAes.h"
#include "firmware/FirmwareFile.h"
#include "link/Commands.h"

#include <array>

namespace servo {
namespace {

constexpr const char* kCheckModule = "Error :Please check connect of module!";
constexpr const char* kBootVersionError = "Boot Version:ERROR!";
constexpr const char* kBootTooOld =
    "Boot Version is too old, Can't update.Please use v1.1 software to update.";
constexpr const char* kCheckConnect = "Error Update,please check connect.";
constexpr const char* kKeyExchangeFailed = "Error Update-01 please check connect.";
constexpr const char* kFileDamaged = "Error Update-03 Firmware file is damaged.";
constexpr const char* kUpdating = "Update....Don't Remove device!";
constexpr const char* kEraseError = "Error Update-02 Erase error.";
constexpr const char* kWriteError = "Error Update-02 Write error.";
constexpr const char* kSuccess = "Success Update!";

// Wait between the version query and reading its reply.
constexpr int kBootQueryPauseMs = 5;
constexpr std::size_t kBootVersionLength = 6; // four version characters, two identity bytes

// Ends the progress display however the update returns.
class ProgressEnd {
public:
    // Created first in imgUPFClick, so its destructor runs on every return path, the early
    // settings failure included.
    explicit ProgressEnd(ProgressPort& progress) : progress_(progress) {}
    ~ProgressEnd() { progress_.finished(); }
    ProgressEnd(const ProgressEnd&) = delete;
    ProgressEnd& operator=(const ProgressEnd&) = delete;

private:
    ProgressPort& progress_;
};

// "Boot Version:" and the four version characters; a zero byte ends them, as in a C string.
std::string versionLine(const std::uint8_t* version) {
    std::string line = "Boot Version:";
    // Stops at four characters or at the first zero byte, so the identity bytes 4 and 5 are never
    // printed.
    for (int i = 0; i < 4 && version[i] != 0; ++i)
        line += static_cast<char>(version[i]);
    return line;
}

// What a verdict that stops the update comes to.
Outcome verdictOutcome(HeaderVerdict verdict) {
    // GoOn maps to Done only for completeness, because run calls this only for the other verdicts.
    switch (verdict) {
    case HeaderVerdict::GoOn:
        return Outcome::Done;
    case HeaderVerdict::Declined:
        return Outcome::Cancelled;
    case HeaderVerdict::Stop:
        return Outcome::Refused;
    case HeaderVerdict::WrongIdentity:
    case HeaderVerdict::WrongModel:
    case HeaderVerdict::Damaged:
        break;
    }
    // The three verdicts that mean the file does not fit this servo all end as BadInput.
    return Outcome::BadInput;
}

} // namespace

std::optional<FirmwareSettings> ReadFirmwareSettings(const Settings& settings, std::string& bad) {
    FirmwareSettings fw;
    bad.clear();
    // Names every bad key, comma-separated: missing key_fill and boot_leave give "key_fill,
    // boot_leave".
    auto note = [&bad](const char* key) { bad += bad.empty() ? key : std::string(", ") + key; };
    if (auto fill = settings.byte("firmware", "key_fill"))
        fw.keyFill = *fill;
    else
        note("key_fill");
    if (auto q = settings.bytes("firmware", "boot_query", fw.query.size()))
        std::copy(q->begin(), q->end(), fw.query.begin());
    else
        note("boot_query");
    if (auto l = settings.bytes("firmware", "boot_leave", fw.leave.size()))
        std::copy(l->begin(), l->end(), fw.leave.begin());
    else
        note("boot_leave");
    // All three keys are tried before this check, so the message lists every problem at once.
    if (!bad.empty()) return std::nullopt;
    return fw;
}

Outcome FirmwareUpdate::imgUPFClick(bool shift) {
    ProgressEnd end(progress_);
    std::string bad;
    const auto fw = ReadFirmwareSettings(settings_, bad);
    if (!fw) {
        // Nothing has been sent: the poll goes on as it was.
        log("Error Update: no valid " + bad + " in [firmware] of " + Settings::kFileName +
            "; the firmware cannot be updated.");
        return Outcome::BadInput;
    }
    return run(*fw, shift);
}

Outcome FirmwareUpdate::run(const FirmwareSettings& fw, bool shift) {
    // The poll is stopped before any report so it cannot use the shared report buffers during the
    // update.
    timer_.setEnabled(false);
    if (!link_.AdapterReady || link_.PollBusy) {
        log(kCheckModule);
        return Outcome::NoDevice;
    }
    if (backup_) backup_();
    BootLink boot(link_, blocks_, fw.leave);

    // Some adapters must be switched over before their servo's bootloader answers; Read then
    // identifies the servo, whatever it reports.
    bool switched = false;
    // Only adapters whose product string contains "1.2" and that have no known servo family are
    // switched; the switch is undone after a successful update.
    if (link_.Family == family::None && link_.Adapter &&
        link_.Adapter->productString().find("1.2") != std::string::npos) {
        progress_.progress(0.0, "Reading the servo");
        boot.SendAdapterSwitch(0);
        switched = true;
        if (readOperation_) readOperation_(shift);
    }

    progress_.progress(0.0, "Asking the bootloader for its version");
    boot.SendBootCommand(cmd::BootQuery, fw.query.data(), fw.query.size());
    // Sending and reading are separate calls, so this pause is the only delay before the read's
    // own timeout starts.
    clock_.pause(kBootQueryPauseMs);
    std::array<std::uint8_t, kBootVersionLength> version{};
    // The reply must fill all 6 bytes and start with 'V'; anything shorter or different counts as
    // no bootloader.
    if (boot.ReadBootReply(version.data(), version.size()) !=
            static_cast<int>(kBootVersionLength) ||
        version[0] != 'V') {
        log(kBootVersionError);
        boot.LeaveBootloader();
        resumePoll();
        // Nothing answered at all when the poll had found no servo either.
        return link_.ServoPresent ? Outcome::Refused : Outcome::NoDevice;
    }
    log(versionLine(version.data()));
    // Bytes 4 and 5 are the bootloader identity, which the file header must match later.
    const std::array<std::uint8_t, 2> identity = {version[4], version[5]};
    // Characters 'V','0','.','2' meet both tests and are refused; 'V','1','.','2' passes.
    if (version[3] == '2' && version[1] == '0') {
        log(kBootTooOld);
        boot.LeaveBootloader();
        resumePoll();
        return Outcome::Refused;
    }

    progress_.progress(0.0, "Opening the firmware file");
    // The file is chosen while the servo sits in its bootloader, so every exit from here on leaves
    // the bootloader first.
    const FirmwareFile file = LoadFirmwareFile(files_, fw.keyFill);
    if (file.cancelled) {
        // Nothing was erased: the servo goes back to its firmware and the poll goes on.
        boot.LeaveBootloader();
        resumePoll();
        return Outcome::Cancelled;
    }
    // The whole file is checked before the key exchange, so a bad file erases nothing.
    if (file.fault || file.decryption != kDecOk) {
        boot.LeaveBootloader();
        resumePoll();
        log(kFileDamaged);
        // When the checks gave no fault, the fault is derived from the decryption result, so a
        // line is always logged.
        log(FirmwareFaultLine(file.fault.value_or(DecryptionFault(file.decryption))));
        return Outcome::BadInput;
    }

    progress_.progress(0.0, "Agreeing a session key with the bootloader");
    // A fresh random challenge per update; the reply XORed with it gives the session key that
    // scrambles every frame.
    BootSessionKey challenge;
    for (auto& b : challenge)
        b = RandomByte(random_);
    boot.SendBootCommand(cmd::BootKeyExchange, challenge.data(), challenge.size());
    BootSessionKey key{};
    if (boot.ReadBootReply(key.data(), key.size()) == 0) {
        boot.LeaveBootloader();
        resumePoll();
        log(kKeyExchangeFailed);
        return Outcome::Refused;
    }
    // Only the bytes the reply carried were filled; the rest stay zero and are XORed with the
    // challenge like the others.
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] ^= challenge[i];

    progress_.progress(0.0, "Checking the firmware against the servo");
    // The header is checked after the key exchange but before the first erase, so a mismatch still
    // writes nothing.
    const HeaderVerdict verdict =
        CheckFirmwareHeader(file.lines, identity, link_.Family, link_.ServoName, dialogs_);
    if (verdict != HeaderVerdict::GoOn) {
        boot.LeaveBootloader();
        resumePoll();
        if (const std::string line = HeaderVerdictLine(verdict); !line.empty()) log(line);
        return verdictOutcome(verdict);
    }

    log(kUpdating);
    // On failure streamLines has already logged and left the bootloader, so run returns at once
    // without resuming the poll.
    if (const Outcome streamed = streamLines(boot, file.lines, key); streamed != Outcome::Done)
        return streamed;

    progress_.progress(1.0, "Leaving the bootloader");
    // The switch back is skipped if the adapter went away during the update.
    if (switched && link_.AdapterReady) boot.SendAdapterSwitch(1);
    boot.LeaveBootloader();
    // The servo state is reset so the next poll finds and identifies the servo again, new firmware
    // included.
    link_.PollBusy = false;
    link_.ServoPresent = false;
    link_.ServoWasPresent = false;
    link_.Family = family::None;
    resumePoll();
    log(kSuccess);
    return Outcome::Done;
}

Outcome FirmwareUpdate::streamLines(BootLink& boot, const std::vector<std::string>& lines,
                                    const BootSessionKey& key) {
    // Every line counts toward progress, including the header, address records and end-of-file,
    // which send nothing.
    const std::size_t count = lines.size();
    for (std::size_t j = 0; j < count; ++j) {
        const std::string& line = lines[j];
        std::uint8_t reply = 0;
        // Erase and data checks are separate ifs, so a line is tested for both.
        if (IsEraseLine(line)) {
            const auto frame = BuildEraseFrame(line, random_);
            if (!frame || !sendFrame(boot, *frame, key, kEraseAck, reply)) {
                log(kEraseError);
                abandon(boot);
                return Outcome::Refused;
            }
        }
        if (IsDataRecord(line)) {
            const auto frame = BuildWriteFrame(line, random_);
            // The frame itself chooses the acknowledgement byte it expects.
            if (!frame || !sendFrame(boot, frame->bytes, key, frame->expectedAck, reply)) {
                log(kWriteError);
                // "-->0x%.2x at %d line": the reply byte in lower case.
                log("-->0x" + HexByte(reply, HexCase::Lower) + " at " + std::to_string(j) +
                    " line");
                abandon(boot);
                return Outcome::Refused;
            }
        }
        // Progress is the share of lines before this one: with 200 lines, j = 50 shows 25%, and
        // the last line shows at most 99% before the final 1.0.
        const std::size_t percent = j * 100 / count;
        pane_.clearVisibleThenAppend(std::to_string(percent) + "%");
        pane_.repaintNow();
        progress_.progress(static_cast<double>(j) / static_cast<double>(count),
                           "Writing the firmware");
        // A stop request after the last line is ignored, so the update finishes normally instead
        // of stopping there.
        if (stop_ && stop_() && j + 1 < count) {
            boot.LeaveBootloader();
            return Outcome::Cancelled;
        }
    }
    return Outcome::Done;
}

bool FirmwareUpdate::sendFrame(BootLink& boot, BootFrameBytes frame, const BootSessionKey& key,
                               std::uint8_t expected, std::uint8_t& reply) {
    // An erase frame (its first byte, before scrambling, marks it) waits for the flash.
    const int timeoutMs =
        frame[0] == kEraseFrameMark ? readTimeout::kEraseMs : readTimeout::kExchangeMs;
    // The frame is a copy, so scrambling changes nothing for the caller; the timeout is chosen
    // first because scrambling changes byte 0.
    ScrambleFrame(frame, key);
    boot.SendBootCommand(cmd::BootFrame, frame.data(), frame.size());
    // Reset so a failed read reports 0 rather than an earlier byte.
    reply = 0;
    return boot.ReadBootReply(&reply, 1, timeoutMs) == 1 && reply == expected;
}

void FirmwareUpdate::resumePoll() {
    // An adapter pulled out while a dialog of the update was open stopped the poll; it starts
    // again when an adapter is attached.
    if (link_.AdapterReady) timer_.setEnabled(true);
}

void FirmwareUpdate::abandon(BootLink& boot) {
    // The poll is not resumed, so the user must reconnect and restart it.
    boot.LeaveBootloader();
    log(kCheckConnect);
}

} // namespace servo
