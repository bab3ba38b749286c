// Open and Save of plain parameter files, and the Shift-held previews of Save.
#include "FilesTestUtil.h"

#include "params/Codecs.h"

#include <cerrno>
#include <cstring>
#include <map>

namespace filestest {
namespace {

using servo::ParamFiles;
using servo::ServoFamily;
namespace fs = std::filesystem;
namespace family = servo::family;

// Everything the panel shows, by control name.
std::map<std::string, std::string> snapshot(const servo::PanelModel& p) {
    // Each control gets a string made from only the properties the model reports for it: value,
    // label, enabled, visible, range and items. For example, a control with value 3 that is shown
    // and has no other properties gives "v=3 shown". Two equal snapshots therefore mean every
    // reported property of every control matched.
    std::map<std::string, std::string> out;
    for (const auto& name : p.names()) {
        std::string s;
        if (auto v = p.value(name)) s += "v=" + std::to_string(*v);
        if (auto l = p.label(name)) s += " l=" + *l;
        if (auto e = p.enabled(name)) s += *e ? " on" : " off";
        if (auto v = p.visible(name)) s += *v ? " shown" : " hidden";
        if (auto r = p.range(name))
            s += " [" + std::to_string(r->first) + "," + std::to_string(r->second) + "]";
        if (auto items = p.items(name))
            for (const auto& i : *items)
                s += " |" + i;
        out[name] = s;
    }
    return out;
}

// Family 438 images are shorter than the full image; every other family, including None and
// unknown values, gets kImageSize.
std::size_t lengthOf(ServoFamily f) {
    return f == family::F438 ? servo::kImage438Size : servo::kImageSize;
}

class PlainFile : public FilesFixture {
protected:
    // Shows an image of the family on the panel the way the poll would.
    void showImage(ServoFamily f, const Bytes& bytes) {
        // Only the family's length of the image is decoded, so bytes past it never reach the
        // panel.
        setImage(bytes);
        const auto* layout = servo::familyLayout(f);
        ASSERT_TRUE(layout && layout->decode);
        layout->decode(panel, std::span<const std::uint8_t>(image.data(), lengthOf(f)));
    }
};

// ---- Save and Open ----------------------------------------------------------------------------

class PlainRoundTrip : public PlainFile, public ::testing::WithParamInterface<ServoFamily> {};

TEST_P(PlainRoundTrip, SaveThenOpenRestoresImageAndPanel) {
    const ServoFamily f = GetParam();
    const std::size_t n = lengthOf(f);
    const auto* layout = servo::familyLayout(f);
    link.Family = f;
    link.RecentServo = true;
    // The image is filled with 95 bytes even when the family takes fewer; only the first n reach
    // the panel.
    showImage(f, pattern(95, 7));
    // A change on the panel that the image does not hold yet.
    panel.userMoveSlider(
        f == family::F855 ? servo::PanelModel::Slider::UplPWM : servo::PanelModel::Slider::PWM, 77);
    // Taken after the slider move, so the snapshot includes the change that the image does not
    // hold yet.
    const auto shown = snapshot(panel);
    // The expected file is the current image with the panel encoded over its first n bytes, which
    // is where the slider change ends up.
    Bytes expected = imageBytes();
    layout->encode(panel, std::span<std::uint8_t>(expected.data(), n));
    // A page other than the default, so the later check shows that neither click switches it.
    shell.setPage(servo::PanelPage::P9806);

    // A name beyond ASCII: file names are UTF-8 text on every system.
    const std::string name = "servo ñ-сервопривод.svo";
    dialogs.choose(dir / name);
    // false means Shift is not held, so no preview words are looked for and the dialog opens.
    files.imgSaveClick(false);

    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].save);
    EXPECT_EQ(dialogs.calls[0].filter,
              "Servo config file(*.svo)|*.svo|Servo config file(*.svc)|*.svc");
    EXPECT_EQ(dialogs.calls[0].index, 1);
    const Bytes saved = readFile(dir / name);
    // The file holds exactly the family's n bytes, not the whole image.
    ASSERT_EQ(saved.size(), n);
    EXPECT_EQ(saved, Bytes(expected.begin(), expected.begin() + static_cast<long>(n)));
    EXPECT_EQ(imageBytes(), expected) << "Save builds the image from the panel";

    // Something else on the panel and in the image, then Open.
    const Bytes other = pattern(95, 99);
    // A different image and panel, so that Open must overwrite both for the checks below to pass.
    showImage(f, other);
    dialogs.choose(dir / name);
    files.imgOpenClick();

    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_FALSE(dialogs.calls[1].save);
    EXPECT_EQ(dialogs.calls[1].filter, "Servo config file(*.svo)|*.svo|Servo firewire "
                                       "file(*.sfw)|*.sfw|Servo config file(*.svc)|*.svc");
    EXPECT_EQ(dialogs.calls[1].index, 1);
    Bytes want = other;
    // Only the first n bytes come from the file; the bytes after them must still hold the other
    // pattern.
    std::copy(saved.begin(), saved.end(), want.begin());
    EXPECT_EQ(imageBytes(), want) << "Open replaces exactly the family's length";
    // The panel matches the earlier snapshot because Open decodes the loaded bytes, and those
    // already carry the slider change.
    EXPECT_EQ(snapshot(panel), shown);
    EXPECT_EQ(shell.page(), servo::PanelPage::P9806) << "neither Open nor Save switches the page";
    EXPECT_TRUE(pane.logged.empty());
    EXPECT_TRUE(notice.notices.empty());
}

INSTANTIATE_TEST_SUITE_P(Families, PlainRoundTrip,
                         ::testing::Values(family::F850, family::F855, family::F438));

// Every size here differs from what its family takes, including an empty file and a 512-byte one;
// with no family a 22-byte file is refused as well.
TEST_F(PlainFile, OpenRefusesAFileOfTheWrongSize) {
    const struct {
        ServoFamily family;
        std::size_t size;
    } cases[] = {{family::F850, 22}, {family::F850, 94},  {family::F850, 96},
                 {family::F855, 0},  {family::F850, 512}, {family::F438, 95},
                 {family::F438, 21}, {family::F438, 23},  {family::None, 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << " / " << c.size << " bytes");
        link.Family = c.family;
        // Each case starts from the same image, so the check after the click compares against a
        // known state.
        setImage(pattern(95, 3));
        const auto shown = snapshot(panel);
        // Cleared so that each case expects exactly one logged line of its own.
        pane.logged.clear();
        writeFile(dir / "f.svo", pattern(c.size, 5));
        dialogs.choose(dir / "f.svo");
        files.imgOpenClick();
        EXPECT_EQ(pane.logged, std::vector<std::string>{"Incorrect config file,please check it."});
        EXPECT_EQ(imageBytes(), pattern(95, 3));
        EXPECT_EQ(snapshot(panel), shown);
    }
    EXPECT_TRUE(notice.notices.empty());
}

// With no family, or with family 760, a 95-byte file is loaded into the image but nothing is
// decoded onto the panel. The seed f + 1 differs for each family, so the second pass shows that
// the image really was overwritten.
TEST_F(PlainFile, OpenWithoutAShownFamilyFillsTheImageOnly) {
    for (ServoFamily f : {family::None, family::F760}) {
        SCOPED_TRACE(f);
        link.Family = f;
        const auto shown = snapshot(panel);
        writeFile(dir / "f.svo", pattern(95, static_cast<std::uint32_t>(f) + 1));
        dialogs.choose(dir / "f.svo");
        files.imgOpenClick();
        EXPECT_EQ(imageBytes(), pattern(95, static_cast<std::uint32_t>(f) + 1));
        EXPECT_EQ(snapshot(panel), shown);
    }
    EXPECT_TRUE(pane.logged.empty());
}

// The family is read only after the dialog returns. A 22-byte file would be refused for family
// 850, but it loads because whileOpen switches to 438 first.
TEST_F(PlainFile, FamilyIsTakenAfterTheDialogCloses) {
    // Open: a family-850 servo is replaced by a family-438 one while the dialog is open.
    link.Family = family::F850;
    writeFile(dir / "small.svo", pattern(22, 4));
    dialogs.whileOpen = [&] { link.Family = family::F438; };
    dialogs.choose(dir / "small.svo");
    files.imgOpenClick();
    EXPECT_TRUE(pane.logged.empty());
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 22), pattern(22, 4));
    // Only the 438 loader narrows this range to ±14; a fresh panel does not.
    EXPECT_EQ(panel.range("vgtrckbrNeutral"), (std::pair<double, double>{-14, 14}))
        << "shown by the family-438 loader";

    // Save: a servo appears while the dialog is open.
    link.Family = family::None;
    // The family is None when Save is clicked, yet a 95-byte file is written because family 850 is
    // set before the dialog returns.
    dialogs.whileOpen = [&] { link.Family = family::F850; };
    dialogs.choose(dir / "appeared.svo");
    files.imgSaveClick(false);
    EXPECT_EQ(readFile(dir / "appeared.svo").size(), 95u);

    // Save: the servo goes away while the dialog is open.
    dialogs.whileOpen = [&] { link.Family = family::None; };
    dialogs.choose(dir / "gone.svo");
    files.imgSaveClick(false);
    EXPECT_FALSE(fs::exists(dir / "gone.svo"));
    // This is the only line logged, because the earlier steps logged nothing.
    EXPECT_EQ(pane.logged, std::vector<std::string>{"Error 07:No servo parameters to save!"});
}

TEST_F(PlainFile, CancelledDialogsChangeNothing) {
    link.Family = family::F850;
    showImage(family::F850, pattern(95, 8));
    panel.userMoveSlider(servo::PanelModel::Slider::PWM, 60); // Save would patch the image
    const Bytes before = imageBytes();
    const auto shown = snapshot(panel);

    dialogs.cancel();
    files.imgOpenClick();
    dialogs.cancel();
    files.imgSaveClick(false);
    dialogs.cancel();
    files.imgSaveClick(true); // no preview word in the pane

    // All three clicks opened a dialog, and each cancel left the image, panel, folder and pane
    // unchanged.
    EXPECT_EQ(dialogs.calls.size(), 3u);
    EXPECT_EQ(imageBytes(), before);
    EXPECT_EQ(snapshot(panel), shown);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(pane.logged.empty());
    EXPECT_TRUE(notice.notices.empty());
}

// ServoFamily{1234} is a value that is not any known family. keep.svo already exists, which shows
// that Save does not open or truncate the file before it refuses.
TEST_F(PlainFile, SaveWithoutAKnownFamilyWritesNoFile) {
    writeFile(dir / "keep.svo", Bytes{1, 2, 3});
    for (ServoFamily f : {family::None, family::F760, ServoFamily{1234}}) {
        SCOPED_TRACE(f);
        link.Family = f;
        setImage(pattern(95, 2));
        pane.logged.clear();
        for (const char* name : {"keep.svo", "new.svo"}) {
            dialogs.choose(dir / name);
            files.imgSaveClick(false);
        }
        // One line is logged for each of the two saves in this pass.
        EXPECT_EQ(pane.logged,
                  std::vector<std::string>(2, "Error 07:No servo parameters to save!"));
        EXPECT_EQ(readFile(dir / "keep.svo"), (Bytes{1, 2, 3})) << "an existing file is kept";
        EXPECT_FALSE(fs::exists(dir / "new.svo"));
        EXPECT_EQ(imageBytes(), pattern(95, 2));
    }
    // A cancelled dialog says nothing, even without a servo.
    pane.logged.clear();
    dialogs.cancel();
    files.imgSaveClick(false);
    EXPECT_TRUE(pane.logged.empty());
}

// The four cases are opening a missing file, opening a directory, saving into a missing directory
// and saving onto a directory. Each must give one notice that names the path and the system error
// text, and must leave the image and panel unchanged.
TEST_F(PlainFile, AFileThatCannotBeOpenedOrCreatedIsANotice) {
    fs::create_directory(dir / "folder");
    const struct {
        bool save;
        fs::path path;
        int error;
    } cases[] = {
        {false, dir / "missing.svo", ENOENT},
        {false, dir / "folder", EISDIR},
        {true, dir / "nowhere" / "x.svo", ENOENT},
        {true, dir / "folder", EISDIR},
    };
    link.Family = family::F850;
    showImage(family::F850, pattern(95, 6));
    panel.userMoveSlider(servo::PanelModel::Slider::PWM, 66);
    const Bytes before = imageBytes();
    const auto shown = snapshot(panel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        notice.notices.clear();
        dialogs.choose(c.path);
        // The ternary picks Save or Open for the case.
        c.save ? files.imgSaveClick(false) : files.imgOpenClick();
        ASSERT_EQ(notice.notices.size(), 1u);
        EXPECT_EQ(notice.notices[0].caption, "Program Software");
        EXPECT_NE(notice.notices[0].text.find(c.path.string()), std::string::npos);
        EXPECT_NE(notice.notices[0].text.find(std::strerror(c.error)), std::string::npos)
            << notice.notices[0].text;
        EXPECT_EQ(imageBytes(), before);
        EXPECT_EQ(snapshot(panel), shown);
    }
    // A failed save does not create the missing parent directory.
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_TRUE(pane.logged.empty());
}

// ---- Previews ---------------------------------------------------------------------------------

// Which family's panel a zero-filled preview image left on the panel. A fresh panel shows
// travel 19 and "UPL" protection 64; the family-438 loader narrows the neutral range.
std::string shownFamily(const servo::PanelModel& p) {
    // The checks run in this order. A fresh panel (angle 19, rztr2 64) matches neither the 850
    // check nor the UPL check, so it gives "none".
    if (p.range("vgtrckbrNeutral") == std::pair<double, double>{-14, 14}) return "438";
    if (p.value("vgtrckbrAngle") == 1 && p.value("rztr2") == 64) return "850";
    if (p.value("rztr2") == 0 && p.value("vgtrckbrAngle") == 19) return "UPL";
    return "none";
}

class Preview : public PlainFile {
protected:
    // A known page and image, so the tests can see a page switch and can confirm that previews
    // leave the image alone.
    void SetUp() override {
        shell.setPage(servo::PanelPage::P9806);
        setImage(pattern(95, 12));
    }
};

TEST_F(Preview, WordsInThePaneShowAPanelOrTheProgressInsteadOfSaving) {
    const struct {
        const char* text;
        bool typed; // typed by the user, or part of a logged line
        const char* family;
        servo::PanelPage page;
        std::size_t pauses;
    } cases[] = {
        {"pv438", true, "438", servo::PanelPage::Aas, 0},
        {"pv850", true, "850", servo::PanelPage::Aas, 0},
        {"pvupl", true, "UPL", servo::PanelPage::Upl, 0},
        {"Servo pv850 found", false, "850", servo::PanelPage::Aas, 0},
        // The first word in the order 438, 850, UPL, progress wins.
        {"pvupl then pv850", true, "850", servo::PanelPage::Aas, 0},
        {"pv850pv438", true, "438", servo::PanelPage::Aas, 0},
        {"pgdmo pvupl", true, "UPL", servo::PanelPage::Upl, 0},
        {"pgdmo", true, "none", servo::PanelPage::P9806, 99},
    };
    // Each case builds its own link, panel, shell, clock and pane, so no case sees another's
    // preview. The dialogs, notice, settings and image are shared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        servo::LinkState l;
        servo::PanelModel p{l};
        servo::ShellModel sh;
        sh.setPage(servo::PanelPage::P9806);
        servo::sim::RecordingClock ck;
        StringPane pn{ck};
        // The word either sits in the pane as typed input or inside a line the program logged;
        // both count.
        c.typed ? pn.type(c.text) : pn.appendLine(c.text);
        // Copied before the click, to show that a preview adds nothing to the pane's log.
        const auto logged = pn.logged;
        servo::ParamFiles f{{l, p, sh, pn, dialogs, notice, ck, settings}, image};

        // Shift is held, so the pane is searched for the configured words before any dialog.
        f.imgSaveClick(true);

        EXPECT_TRUE(dialogs.calls.empty());
        EXPECT_EQ(sh.page(), c.page);
        // Only the case with the progress word alone pauses; in "pgdmo pvupl" the UPL word comes
        // first in the order, so it wins.
        EXPECT_EQ(ck.pauses.size(), c.pauses);
        EXPECT_EQ(pn.logged, logged) << "the program writes no line, and no word";
        EXPECT_EQ(imageBytes(), pattern(95, 12)) << "previews leave the image alone";
        EXPECT_EQ(shownFamily(p), c.family);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A preview needs both Shift and an exact, case-sensitive word: "PV850" and "Pgdmo" differ in
// case, "pv85 0" is split by a space, and an empty pane holds no word. In every case the dialog
// opens and a 95-byte file is written.
TEST_F(Preview, WithoutShiftOrWithoutAnExactWordSaveGoesOn) {
    link.Family = family::F850;
    const struct {
        bool shift;
        const char* text;
    } cases[] = {{false, "pv850"}, {false, "pgdmo"}, {true, "PV850"},
                 {true, "pv85 0"}, {true, ""},       {true, "Pgdmo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Sets the visible pane text directly for each case.
        pane.visible = {c.text};
        dialogs.calls.clear();
        dialogs.choose(dir / "s.svo");
        files.imgSaveClick(c.shift);
        EXPECT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(readFile(dir / "s.svo").size(), 95u);
        // Removed so that the next case's size check reads a file that Save wrote again.
        fs::remove(dir / "s.svo");
    }
    EXPECT_EQ(shownFamily(panel), "none");
    EXPECT_EQ(shell.page(), servo::PanelPage::P9806);
    EXPECT_TRUE(clock.pauses.empty());
}

// These settings hold a six-character word, an empty word and an upper-case word, and they have no
// previewupl entry, so pvupl matches nothing either. The Shift-click therefore falls through to
// the dialog, which is cancelled.
TEST_F(Preview, MissingOrMalformedWordsAreOff) {
    const auto s = servo::Settings::parse("[words]\n"
                                          "preview438 = pv4389\n" // six characters
                                          "preview850 =\n"        // empty: would match anything
                                          "progress = PGDMO\n");  // upper case
    servo::ParamFiles f{ports(s), image};
    pane.type("pv4389 PGDMO pvupl pv850");
    dialogs.cancel();
    f.imgSaveClick(true);
    EXPECT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(shownFamily(panel), "none");
    EXPECT_TRUE(clock.pauses.empty());
}

// The progress display makes 99 pauses of 20 each and ends with only "99%" in the visible pane.
// The logged mirror keeps the line that was there before.
TEST_F(Preview, ProgressDisplayCountsTo99AndReplacesTheVisiblePane) {
    pane.appendLine("Adapter plug-in!");
    pane.type("pgdmo");
    files.imgSaveClick(true);

    EXPECT_EQ(clock.pauses, std::vector<int>(99, 20));
    EXPECT_EQ(pane.visible, std::vector<std::string>{"99%"});
    EXPECT_EQ(pane.logged, std::vector<std::string>{"Adapter plug-in!"}) << "the mirror keeps it";
    // Figure i is added after i - 1 pauses; the pane is redrawn after each pause.
    ASSERT_EQ(pane.figuresAt.size(), 99u);
    ASSERT_EQ(pane.repaintsAt.size(), 99u);
    for (std::size_t i = 0; i < 99; ++i) {
        EXPECT_EQ(pane.figuresAt[i], i);
        EXPECT_EQ(pane.repaintsAt[i], i + 1);
    }
    EXPECT_TRUE(dialogs.calls.empty());

    // The word is gone from the pane, so the next Shift-click saves.
    dialogs.cancel();
    files.imgSaveClick(true);
    EXPECT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(clock.pauses.size(), 99u);
}

} // namespace
} // namespace filestest
