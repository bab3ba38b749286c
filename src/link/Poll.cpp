/*
 * Each timer tick sends one ServoQuery exchange and sorts the four answer bytes into a servo
 * family. It then compares presence with the tick before: a servo that has just appeared goes to
 * identify, which reads its name, date and parameter image and hands them to loadPanel_; a servo
 * that has gone goes to servoRemoved. Presence, family and the query toggle live in the shared
 * LinkState, which AdapterAttachment also resets on arrival and unplug. A failed exchange doubles
 * the tick interval up to kMaxIntervalMs, and a successful one restores kIntervalMs.
 */
#include "link/Poll.h"

#include "link/Commands.h"
#include "link/Report.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

namespace servo {
namespace {

// Answer data bytes 0 to 3 of a query reply.
enum : std::size_t { kFamilyByte = 0, kVersion1 = 1, kVersion2 = 2, kVersion3 = 3 };

} // namespace

// Reads at most 8 bytes and stops early at a zero byte; each '*' becomes a blank. Example:
// 'A','B','*','C',0 gives "AB C".
std::string ServoNameFrom(const std::uint8_t* bytes) {
    std::string name;
    for (std::size_t i = 0; i < 8 && bytes[i] != 0; ++i)
        name += bytes[i] == '*' ? ' ' : static_cast<char>(bytes[i]);
    return name;
}

std::string DateText(int year, int month, int day) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d/%d/%d", year, month, day);
    return buf;
}

std::string VersionText(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    char buf[16];
    // Each byte becomes two uppercase hex digits. Example: 1, 1, 0 gives "V010100".
    std::snprintf(buf, sizeof buf, "V%.2X%.2X%.2X", a, b, c);
    return buf;
}

bool CheckServoDate(std::span<const std::uint8_t> image) {
    // Byte 48 is the day, 49 the month and 50 the year after 2000. Example: 1, 5, 20 is 2020/5/1
    // and passes. A short image, or an impossible date such as month 0, returns false.
    if (image.size() < 51) return false;
    using namespace std::chrono;
    const year_month_day made{year{image[50] + 2000}, month{image[49]}, day{image[48]}};
    if (!made.ok()) return false;
    return sys_days{made} >= sys_days{year{2020} / May / 1};
}

void ServoPoll::tmr1Timer() {
    if (!link_.AdapterReady) {
        link_.PollBusy = false;
        return;
    }
    link_.PollBusy = true;

    // While a known servo is present, families 850 and 855 get the short query and any other
    // family the long one. While no servo is present, ticks alternate between the two lengths.
    std::uint8_t length;
    if (link_.ServoPresent) {
        length = (link_.Family == family::F850 || link_.Family == family::F855) ? kShortQuery
                                                                                : kLongQuery;
    } else {
        // The toggle is flipped after it is read, so the value left in it says what the next tick
        // will send.
        length = link_.QueryToggle ? kLongQuery : kShortQuery;
        link_.QueryToggle = !link_.QueryToggle;
    }
    ReportBytes out{};
    ReportBytes in{};
    BlockRequest(out).setHeader(cmd::ServoQuery, 0, length);
    // A failed write or read ends the tick at once; PollBusy stays set.
    if (!blocks_.exchange(out, in)) {
        // PollBusy stays true and the presence flags are untouched, so a failed tick never counts
        // as a removal.
        intervalMs_ = std::min(intervalMs_ * 2, kMaxIntervalMs);
        return;
    }
    intervalMs_ = kIntervalMs;

    BlockReply reply(in);
    // A reply that is not accepted, or that has an error byte, counts as no servo, though Family
    // keeps its last value.
    if (reply.status() == 1 && reply.error() == 0)
        classify(reply.data());
    else
        link_.ServoPresent = false;

    // Both transitions are judged against the previous tick's flag, which is only updated
    // afterwards.
    if (!link_.ServoWasPresent && link_.ServoPresent) identify(reply.data());
    if (link_.ServoWasPresent && !link_.ServoPresent) servoRemoved();
    link_.ServoWasPresent = link_.ServoPresent;
    link_.PollBusy = false;
}

void ServoPoll::servoRemoved() {
    pane_.appendLine("Servo remove!");
    // The identity goes with the servo, so that the next one is never taken for it (the
    // firmware check compares with this name). The panel keeps its values.
    link_.ServoName.clear();
    shell_.clearIdentity();
    if (servoGone_) servoGone_();
}

void ServoPoll::classify(const std::uint8_t* a) {
    auto found = [&](ServoFamily f, PanelPage page) {
        // family::None marks no servo present and falls back to the Aas page.
        link_.ServoPresent = f != family::None;
        link_.Family = f;
        shell_.setPage(page);
    };
    if (a[kFamilyByte] == 3 && a[kVersion2] == 1)
        found(family::F850, PanelPage::Aas);
    else if (a[kFamilyByte] == 4 && a[kVersion2] == 1)
        found(family::F855, PanelPage::Upl);
    // While no servo is present, QueryToggle false means this tick asked with length 254.
    else if (a[kFamilyByte] == 0xA5 && !link_.QueryToggle)
        found(family::F438, PanelPage::Aas);
    else
        found(family::None, PanelPage::Aas);
}

void ServoPoll::identify(const std::uint8_t* a) {
    // Copies of the answer: the reads below reuse the report buffers.
    const std::array<std::uint8_t, 4> answer{a[0], a[1], a[2], a[3]};

    // Any answer whose byte 2 is 1 takes this branch, whatever its family byte. Only families 850
    // and 855 continue past the firmware display.
    if (answer[kVersion2] == 1) {
        clock_.pause(kReportPauseMs);
        pane_.appendLine("Servo plug-in!");
        const std::string version = VersionText(answer[1], answer[2], answer[3]);
        const bool upl = link_.Family == family::F855;
        if (link_.Family != family::F850 && !upl) return;
        const PanelPage page = upl ? PanelPage::Upl : PanelPage::Aas;
        shell_.showFirmware(page, version);
        std::array<std::uint8_t, cmd::ImageLength> image{};
        if (!blocks_.ReadBlock(cmd::ServoRead, cmd::ImageAddress, cmd::ImageLength, image.data()))
            return;
        // In the 95-byte image the name starts at offset 64 and the date occupies bytes 48 to 50.
        link_.ServoName = ServoNameFrom(&image[64]);
        shell_.showName(page, link_.ServoName);
        shell_.showManufactured(page, DateText(image[50] + 2000, image[49], image[48]));
        link_.RecentServo = upl ? false : CheckServoDate(image);
        // The panel is loaded only when the whole image was read; a failed read leaves the
        // announcement and firmware shown without a name.
        loadPanel_(link_.Family, image);
        return;
    }
    if (answer[kFamilyByte] == 0xA5 && answer[kVersion1] == 1) {
        clock_.pause(kReportPauseMs);
        pane_.appendLine("Servo plug-in!");
        std::array<std::uint8_t, cmd::Ident438Length> ident{};
        if (!blocks_.ReadBlock(cmd::ServoRead, cmd::Ident438Address, cmd::Ident438Length,
                               ident.data()))
            return;
        link_.ServoName = ServoNameFrom(ident.data());
        shell_.showName(PanelPage::Aas, link_.ServoName);
        char version[16];
        // Two decimal digits each. Example: 1 and 5 give "V0105".
        std::snprintf(version, sizeof version, "V%.2d%.2d", ident[10], ident[11]);
        shell_.showFirmware(PanelPage::Aas, version);
        // Two bytes packed big-endian hold the year after 2000 in the top seven bits, the month in
        // the next four and the day in the low five. Example: 0x28, 0xA1 gives 10401, which is
        // 2020/5/1.
        const unsigned d = ident[8] * 256u + ident[9];
        shell_.showManufactured(PanelPage::Aas, DateText(static_cast<int>(d >> 9) + 2000,
                                                         static_cast<int>((d >> 5) & 15),
                                                         static_cast<int>(d & 31)));
        std::array<std::uint8_t, cmd::Image438Length> image{};
        // Name, firmware and date are already shown at this point; the panel loads only if the
        // 22-byte image read succeeds.
        if (blocks_.ReadBlock(cmd::ServoRead, cmd::Image438Address, cmd::Image438Length,
                              image.data()))
            loadPanel_(family::F438, image);
    }
    // Otherwise the servo counts as present but stays unannounced until it goes away.
}

} // namespace servo
