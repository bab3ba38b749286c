// The ports a test answers in place of the user: file dialogs from a queue, notices recorded,
// warnings answered as scripted, random numbers that count.
#pragma once

#include "base/Ports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testfiles {

// Every notice shown, in order.
class RecordedNotices : public servo::NoticePort {
public:
    struct Notice {
        std::string caption, text;
    };
    void showError(const std::string& caption, const std::string& text) override {
        notices.push_back({caption, text});
    }
    std::vector<Notice> notices;
};

// Answers file dialogs from a queue and records what each was asked with, also the folder
// it was told to start in. `whileOpen` runs inside the dialog, the way a poll tick can. A
// dialog with no answer left fails the test, or is cancelled when `cancelUnscripted` is set.
class ScriptedFileDialogs : public servo::FileDialogPort {
public:
    struct Call {
        bool save;
        std::string filter;
        int index;
        std::string folder; // from startNextIn; empty: the usual folder
    };

    std::optional<std::string> openFile(const std::string& filter, int index) override {
        return answer(false, filter, index);
    }
    std::optional<std::string> saveFile(const std::string& filter, int index) override {
        return answer(true, filter, index);
    }
    void startNextIn(const std::string& folder) override { nextFolder = folder; }

    void choose(const std::filesystem::path& p) { answers.push_back(p.string()); }
    void cancel() { answers.push_back(std::nullopt); }

    std::deque<std::optional<std::string>> answers; // empty optional: cancelled
    std::vector<Call> calls;
    std::function<void()> whileOpen;
    bool cancelUnscripted = false;
    std::string nextFolder;

private:
    std::optional<std::string> answer(bool save, const std::string& filter, int index) {
        calls.push_back({save, filter, index, std::exchange(nextFolder, {})});
        if (whileOpen) whileOpen();
        if (answers.empty()) {
            if (!cancelUnscripted) ADD_FAILURE() << "a file dialog that the test did not expect";
            return std::nullopt;
        }
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Answers the firmware-model warning from a queue, then with `otherwise`; a warning with
// neither fails the test. Records every warning and every advanced power dialog.
class ScriptedWarnings : public servo::DialogPort {
public:
    struct Warning {
        std::string text;
        int dx, dy;
    };
    ScriptedWarnings() = default;
    explicit ScriptedWarnings(bool answer) : otherwise(answer) {}
    bool askFirmwareWarning(const std::string& text, int dx, int dy) override {
        warnings.push_back({text, dx, dy});
        if (whileOpen) whileOpen();
        if (answers.empty()) {
            if (!otherwise) ADD_FAILURE() << "a warning was shown with no answer scripted";
            return otherwise.value_or(false);
        }
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void showAdvancedPower(int, int) override {
        ++powerShown;
        if (!powerExpected)
            ADD_FAILURE() << "an advanced power dialog that the test did not expect";
    }

    std::deque<bool> answers;
    std::optional<bool> otherwise;
    std::vector<Warning> warnings;
    std::function<void()> whileOpen; // runs while the modal dialog is open
    bool powerExpected = true;
    int powerShown = 0;
};

// Draw k gives (start + k) % 255, so a draw's value tells where it came from.
class CountingRandom : public servo::RandomPort {
public:
    static constexpr std::uint32_t kStart = 250;
    std::uint32_t next() override { return kStart + draws++; }
    static std::uint8_t byteOfDraw(std::uint32_t k) {
        return static_cast<std::uint8_t>((kStart + k) % 255);
    }
    std::uint32_t draws = 0;
};

} // namespace testfiles
