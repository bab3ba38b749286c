// A simulated servo bootloader: answers the bootloader reports (commands 0x80 to 0x83),
// agrees a session key, descrambles frames, keeps the erase frames it received and the
// bytes written into its flash, and can answer a chosen frame with a wrong acknowledgement.
// It knows the frame layout on its own, so it checks the program rather than mirroring it.
#pragma once

#include "base/Ports.h"
#include "base/Settings.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace servo::sim {

class SimBootloader {
public:
    using Frame = std::array<std::uint8_t, 22>;

    SimBootloader(const std::array<std::uint8_t, 4>& queryPattern,
                  const std::array<std::uint8_t, 3>& leavePattern);
    // With the patterns of section [firmware] of the settings; empty when they are missing.
    static std::optional<SimBootloader> fromSettings(const Settings& settings);

    // The reply to a bootloader report (commands 0x80 to 0x83); empty for any other command.
    std::optional<ReportBytes> answer(const ReportBytes& request);

    // The four version characters and two identity bytes the query answers with.
    void setVersion(const std::string& version4);
    void setIdentity(std::uint8_t first, std::uint8_t second);
    // Seeds the bytes it answers a key exchange with.
    void setSeed(std::uint32_t seed) { seed_ = seed; }
    // Answers the n-th frame received from now on (counted from 1, erase and write frames
    // alike; frames of earlier updates do not count) with a wrong acknowledgement, once; the
    // frame is then not carried out.
    void nackFrame(int n) { nacks_.insert(frames_.size() + static_cast<std::size_t>(n)); }

    // What it received.
    int queries() const { return queries_; } // accepted version queries
    int keyExchanges() const { return keyExchanges_; }
    int leaves() const { return leaves_; }                       // accepted leave commands
    const std::vector<Frame>& frames() const { return frames_; } // every frame, descrambled
    const std::vector<std::array<std::uint8_t, 2>>& erased() const { return erased_; }
    const std::map<std::uint16_t, std::uint8_t>& flash() const { return flash_; }
    // The key of the last key exchange, kept after a leave so that tests can read it.
    const std::optional<Frame>& sessionKey() const { return key_; }

private:
    ReportBytes frameReply(const std::uint8_t* payload);

    std::array<std::uint8_t, 4> query_;
    std::array<std::uint8_t, 3> leave_;
    std::array<std::uint8_t, 4> version_ = {'V', '1', '.', '2'};
    std::array<std::uint8_t, 2> identity_ = {0x12, 0x34};
    std::uint32_t seed_ = 0x2545F491;
    std::set<std::size_t> nacks_; // frame numbers counted from the first frame ever
    std::optional<Frame> key_;
    bool inSession_ = false; // a key was agreed and the bootloader was not left since
    int queries_ = 0, keyExchanges_ = 0, leaves_ = 0;
    std::vector<Frame> frames_;
    std::vector<std::array<std::uint8_t, 2>> erased_;
    std::map<std::uint16_t, std::uint8_t> flash_;
};

} // namespace servo::sim
