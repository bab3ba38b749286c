// Stand-ins for the ports the parameter files use, and a fixture that wires them.
#pragma once

#include "common/FakePorts.h"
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

using ScriptedDialogs = testfiles::ScriptedFileDialogs;

using testfiles::StringPane;

using RecordingNotice = testfiles::RecordedNotices;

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
    servo::ParamFilesPorts ports(const servo::Settings& s) {
        return {link, panel, shell, pane, dialogs, notice, clock, s};
    }
    void setImage(const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), image.begin()); }
    Bytes imageBytes() const { return Bytes(image.begin(), image.end()); }

    servo::LinkState link;
    servo::PanelModel panel{link};
    servo::ShellModel shell;
    servo::sim::RecordingClock clock;
    StringPane pane{clock};
    ScriptedDialogs dialogs;
    RecordingNotice notice;
    servo::Settings settings = servo::Settings::parse(kTestIni);
    servo::ParamImage image{};
    servo::ParamFiles files{ports(settings), image};
    TempDir dir;
};

} // namespace filestest
