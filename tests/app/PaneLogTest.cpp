// "Save log..." in the message pane's context menu: the pane's text as plain UTF-8.
#include "AppFixture.h"

#include "common/TestFiles.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

#include <memory>

using namespace servo;

namespace {

// Fixture that adds scripted save dialogs and a temporary directory to the shared window fixture,
// so a test picks the file a save goes to and can look inside the folder afterwards.
struct PaneLog : Window {
    testfiles::ScriptedFileDialogs saves;
    testfiles::TempDir dir;

    // Builds the main window by hand so the scripted dialogs and the notice recorder are in the
    // ports before the window is made; the ports are moved into the window, so they must be filled
    // first.
    void makeWithSaves() {
        app::MainWindowPorts ports{world, clock, &timer, Settings{}, [](const QString&) {}};
        ports.files = &saves;
        ports.notice = &notices;
        // The window reads time from the fixture's nowMs, so a test decides how much time passes.
        ports.monotonicMs = [this] { return nowMs; };
        form = std::make_unique<app::MainWindow>(std::move(ports));
        form->show();
    }
    // Chooses "Save log..." in a freshly opened context menu of the pane.
    void chooseSaveLog() {
        // A fresh menu on each call, freed when this helper returns; its actions are read from
        // that menu alone.
        std::unique_ptr<QMenu> menu(form->makePaneMenu());
        const QList<QAction*> actions = menu->actions();
        ASSERT_FALSE(actions.isEmpty());
        ASSERT_EQ(actions.back()->text(), "Save log...");
        actions.back()->trigger();
    }
};

// The typed text starts with a blank and holds two non-ASCII characters, so the saved file shows
// how the text is joined to the line before it and how those characters are encoded.
TEST_F(PaneLog, SavesThePaneTextAsUtf8LinesAfterTheToolkitsEditCommands) {
    makeWithSaves();
    world.plugAdapter({.product = "Adapter X"});
    form->typeIntoPane(QStringLiteral(" 10° Ω"));
    const std::string path = (dir.path() / "pane.txt").string();
    // The single path the scripted save dialog hands back.
    saves.answers = {path};
    // The pane's menu must keep at least one item whose text holds "Copy", with "Save log..."
    // added at the end.
    std::unique_ptr<QMenu> menu(form->makePaneMenu());
    bool hasCopy = false;
    for (QAction* a : menu->actions())
        hasCopy |= a->text().contains(QStringLiteral("Copy"));
    EXPECT_TRUE(hasCopy);
    chooseSaveLog();
    ASSERT_EQ(saves.calls.size(), 1u);
    EXPECT_TRUE(saves.calls[0].save);
    EXPECT_EQ(saves.calls[0].filter, "Log file(*.txt)|*.txt");
    const testfiles::Bytes saved = testfiles::readFile(path);
    // The typed text follows "Adapter plug-in!" on the same line, each line ends in \n including
    // the last, and ° and Ω are written as their two-byte UTF-8 sequences.
    EXPECT_EQ(std::string(saved.begin(), saved.end()),
              "Info:Adapter X\nAdapter plug-in! 10\xC2\xB0 \xCE\xA9\n");
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(PaneLog, ACancelWritesNothingAndAFileThatCannotBeWrittenIsNamed) {
    makeWithSaves();
    // A nullopt answer is a cancelled dialog: saveLog returns false and the folder stays empty.
    saves.answers = {std::nullopt};
    EXPECT_FALSE(form->saveLog());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // The "missing" folder is never created, so the write fails; the single notice must contain
    // the full path.
    const std::string path = (dir.path() / "missing" / "pane.txt").string();
    saves.answers = {path};
    chooseSaveLog();
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_NE(notices.notices[0].text.find(path), std::string::npos);
}

TEST_F(PaneLog, RestoreABackupOpensInTheBackupsFolderBesideSaveLog) {
    testfiles::TempDir data;
    const std::string folder = (data.path() / "servoprog" / "backups").string();
    testfiles::ScriptedFileDialogs answers;
    app::MainWindowPorts ports{world, clock, &timer, Settings{}, [](const QString&) {}};
    ports.files = &answers;
    ports.notice = &notices;
    ports.monotonicMs = [this] { return nowMs; };
    // The wall clock is fixed, so the backup's file name ends in 20240102-030405.
    ports.backups = {folder, [] { return WallTime{2024, 1, 2, 3, 4, 5}; }};
    form = std::make_unique<app::MainWindow>(std::move(ports));
    form->show();
    world.plugAdapter({});
    world.plugServo(family::F850);
    // One poll tick reads the plugged servo; the test relies on it finding family F850.
    form->programmer().pollTick();
    ASSERT_EQ(form->programmer().link().Family, family::F850);
    // A Default makes the first backup, of the block the poll read.
    form->click("default", false);
    const auto list = ListBackups(folder);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].file, "SRV850_850_20240102-030405.svo");
    // The value the poll read, before the backup is changed.
    EXPECT_EQ(form->programmer().panel().value("vgtrckbrAngle"), 200);

    // The saved block, changed, is opened through the menu item before "Save log...".
    testfiles::Bytes bytes = testfiles::readFile(list[0].path);
    // After the restore the slider shows 100, which ties these two bytes of the block to
    // vgtrckbrAngle.
    bytes[4] = bytes[5] = 100;
    testfiles::writeFile(list[0].path, bytes);
    // Queues the changed backup as the answer of the next open dialog.
    answers.choose(list[0].path);
    std::unique_ptr<QMenu> menu(form->makePaneMenu());
    const QList<QAction*> actions = menu->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions[actions.size() - 2]->text(), "Restore a backup...");
    EXPECT_EQ(actions.back()->text(), "Save log...");
    // Triggers the item just before "Save log...", which must open an open dialog in the backups
    // folder.
    actions[actions.size() - 2]->trigger();
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_FALSE(answers.calls[0].save);
    EXPECT_EQ(answers.calls[0].folder, folder);
    EXPECT_EQ(answers.calls[0].index, 1);
    EXPECT_EQ(form->programmer().panel().value("vgtrckbrAngle"), 100);
    EXPECT_TRUE(notices.notices.empty());
}

} // namespace
