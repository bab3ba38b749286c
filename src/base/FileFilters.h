// The filters of every file dialog the program shows, in the dialogs' own form:
// "Text(*.ext)|*.ext|...", entries counted from 1.
#pragma once

namespace servo::filters {

// Open for parameter files and for firmware: plain, firmware and encrypted files.
inline constexpr const char* kOpenFiles = "Servo config file(*.svo)|*.svo|Servo firewire "
                                          "file(*.sfw)|*.sfw|Servo config file(*.svc)|*.svc";
// Save for parameter files: plain and encrypted.
inline constexpr const char* kSaveParams =
    "Servo config file(*.svo)|*.svo|Servo config file(*.svc)|*.svc";
// Save for a made firmware file.
inline constexpr const char* kSaveFirmware = "Servo firewire file(*.sfw)|*.sfw";
// Save log and save trace.
inline constexpr const char* kSaveLog = "Log file(*.txt)|*.txt";
inline constexpr const char* kSaveTrace = "Trace file(*.txt)|*.txt";

} // namespace servo::filters
