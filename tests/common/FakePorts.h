// The ports a test answers in place of the user: file dialogs from a queue, notices recorded.
#pragma once

#include "base/Ports.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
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

// Answers file dialogs from a queue and records what each was asked with. `whileOpen` runs
// inside the dialog, the way a poll tick can. A dialog with no answer left fails the test,
// or is cancelled when `cancelUnscripted` is set.
class ScriptedFileDialogs : public servo::FileDialogPort {
public:
    struct Call {
        bool save;
        std::string filter;
        int index;
    };

    std::optional<std::string> openFile(const std::string& filter, int index) override {
        return answer(false, filter, index);
    }
    std::optional<std::string> saveFile(const std::string& filter, int index) override {
        return answer(true, filter, index);
    }

    void choose(const std::filesystem::path& p) { answers.push_back(p.string()); }
    void cancel() { answers.push_back(std::nullopt); }

    std::deque<std::optional<std::string>> answers; // empty optional: cancelled
    std::vector<Call> calls;
    std::function<void()> whileOpen;
    bool cancelUnscripted = false;

private:
    std::optional<std::string> answer(bool save, const std::string& filter, int index) {
        calls.push_back({save, filter, index});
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

} // namespace testfiles
