// Stand-ins for the ports the parameter files use, and a fixture that wires them.
#pragma once

#include "common/StringPane.h"
#include "common/TestFiles.h"

#include "files/ParamFiles.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace filestest {

using Bytes = std::vector<std::uint8_t>;

// Answers file dialogs from a queue and records what each was asked with. `whileOpen` runs
// inside the dialog, the way a poll tick can.
class ScriptedDialogs : public servo::FileDialogPort {
public:
    // One dialog request as the port received it: whether it was a save, the filter string, and
    // the filter index it was asked to preselect; tests compare these against the exact filter
    // text they expect.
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

    void choose(const testfiles::TestPath& p) { answers.push_back(p.string()); }
    void cancel() { answers.push_back(std::nullopt); }

    // Consumed front first, one entry per dialog; an empty optional stands for a cancelled dialog,
    // which choose and cancel push in the order the dialogs will come.
    std::deque<std::optional<std::string>> answers;
    std::vector<Call> calls;
    // Runs after the call is recorded and before the answer is taken, so a test can change the
    // link state between the dialog opening and its result being used.
    std::function<void()> whileOpen;

private:
    // The call is recorded first, so even an unscripted dialog shows in calls; with no answer
    // queued it reports a non-fatal gtest failure and behaves like a cancel.
    std::optional<std::string> answer(bool save, const std::string& filter, int index) {
        calls.push_back({save, filter, index});
        if (whileOpen) whileOpen();
        if (answers.empty()) {
            ADD_FAILURE() << "a file dialog that the test did not expect";
            return std::nullopt;
        }
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

using testfiles::StringPane;

class RecordingNotice : public servo::NoticePort {
public:
    struct Notice {
        std::string caption, text;
    };
    void showError(const std::string& caption, const std::string& text) override {
        notices.push_back({caption, text});
    }
    std::vector<Notice> notices;
};

// The [words] entries are the exact pane words that a Shift-held Save looks for; the preview tests
// type them as written here.
inline constexpr const char* kTestIni = R"(
[files]
key = 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF
iv = 0F 1E 2D 3C 4B 5A 69 78 87 96 A5 B4 C3 D2 E1 F0
[words]
preview438 = pv438
preview850 = pv850
previewupl = pvupl
progress = pgdmo
)";

using testfiles::pattern;
using testfiles::readFile;
using testfiles::TempDir;
using testfiles::writeFile;

// Everything the parameter files are wired to, with a private parameter image.
class FilesFixture : public ::testing::Test {
protected:
    // Builds the port bundle from this fixture's fakes with the given settings, so a test can make
    // a second ParamFiles with other settings that still shares the same link, panel, pane and
    // dialogs.
    servo::ParamFilesPorts ports(const servo::Settings& s) {
        return {link, panel, shell, pane, dialogs, notice, clock, s};
    }
    // Overwrites only the first bytes.size() bytes of the image; the rest keeps whatever it held.
    void setImage(const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), image.begin()); }
    Bytes imageBytes() const { return Bytes(image.begin(), image.end()); }

    servo::LinkState link;
    // The panel is built on link, so link must be declared above it; the members are initialised
    // in declaration order.
    servo::PanelModel panel{link};
    servo::ShellModel shell;
    servo::sim::RecordingClock clock;
    // The pane takes the clock, which is declared above it.
    StringPane pane{clock};
    ScriptedDialogs dialogs;
    RecordingNotice notice;
    // Parsed before files is constructed, because files reads settings through ports(settings).
    servo::Settings settings = servo::Settings::parse(kTestIni);
    // Zero-filled; files keeps working on this same image, so setImage and imageBytes see what
    // Open and Save do to it.
    servo::ParamImage image{};
    servo::ParamFiles files{ports(settings), image};
    TempDir dir;
};

} // namespace filestest
