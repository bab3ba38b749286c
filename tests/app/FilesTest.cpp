// Files from the user's side: the toolkit's save dialog adds the chosen filter's extension,
// starts in the folder last used and blocks only its own window; files dropped on the window
// or picked from the recent list go where the dialog's answer goes; the user's preferences
// stay in the user's settings.
#include "AppFixture.h"
#include "Drops.h"

#include "app/FileDialogs.h"
#include "app/Preferences.h"
#include "common/TestFiles.h"
#include "files/ParamFiles.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace servo;

namespace {

struct Files : Window {
    void SetUp() override {
        app::Preferences::clearRecentFiles();
        app::Preferences::setLastFolder({});
    }
    static QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

    // Types `name` into the toolkit's file dialog once it is up and accepts it; notes the
    // folder it started in and its modality.
    void typeIntoDialog(const QString& name) {
        QTimer::singleShot(0, [this, name] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no file dialog";
                return;
            }
            startedIn = dialog->directory().absolutePath();
            modality = dialog->windowModality();
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            edit->setText(name);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    }
    // A family-850 servo in an attached adapter, found by the poll.
    void servoFound() {
        world.plugServo(family::F850);
        world.plugAdapter();
        form->programmer().pollTick();
    }
    void drop(const QList<QUrl>& urls, bool wantAccepted) {
        EXPECT_EQ(dropOn(form.get(), urls), wantAccepted);
    }

    testfiles::TempDir dir;
    QString startedIn;
    Qt::WindowModality modality = Qt::NonModal;
};

TEST_F(Files, AFileNameWithoutExtensionGetsTheChosenFiltersOne) {
    const struct {
        const char* name;
        const char* filter;
        const char* want;
    } cases[] = {
        {"/d/myservo", "Servo config file(*.svo) (*.svo)", "/d/myservo.svo"},
        {"/d/myservo", "Servo config file(*.svc) (*.svc)", "/d/myservo.svc"},
        {"/d/myservo.svo", "Servo config file(*.svc) (*.svc)", "/d/myservo.svo"},
        {"/d/servo.v2.bin", "Servo config file(*.svo) (*.svo)", "/d/servo.v2.bin"},
        {"/d.x/myservo", "Log file(*.txt) (*.txt)", "/d.x/myservo.txt"},
        {"/d/myservo", "All files (*)", "/d/myservo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::withFilterExtension(c.name, c.filter), QString::fromLatin1(c.want))
            << c.name;
    EXPECT_EQ(
        app::nameFilters(ParamFiles::kSaveFilter),
        (QStringList{"Servo config file(*.svo) (*.svo)", "Servo config file(*.svc) (*.svc)"}));
}

TEST_F(Files, SaveDialogAddsTheExtensionStartsInTheLastFolderAndBlocksOnlyItsWindow) {
    make();
    app::QtFileDialogs dialogs(form.get());
    const QString folder = q(dir.path());
    typeIntoDialog(folder + "/myservo");
    auto path = dialogs.saveFile(ParamFiles::kSaveFilter, ParamFiles::kPlainEntry);
    ASSERT_TRUE(path);
    EXPECT_EQ(QString::fromStdString(*path), folder + "/myservo.svo");
    EXPECT_EQ(modality, Qt::WindowModal);
    // The encrypted entry gives its own extension; the dialog starts where the last one ended.
    typeIntoDialog("other");
    path = dialogs.saveFile(ParamFiles::kSaveFilter, ParamFiles::kSaveConfigEntry);
    ASSERT_TRUE(path);
    EXPECT_EQ(QString::fromStdString(*path), folder + "/other.svc");
    EXPECT_EQ(startedIn, folder);
    EXPECT_EQ(app::Preferences::lastFolder(), folder);
}

// Told whether the toolkit blocks input to a window (a modal dialog over it).
struct Blocked : QObject {
    explicit Blocked(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WindowBlocked) blocked = true;
        if (e->type() == QEvent::WindowUnblocked) blocked = false;
        return false;
    }
    bool blocked = false;
};

TEST_F(Files, WhileTheMainWindowAsksForAFileOtherWindowsStayUsable) {
    make();
    QWidget other; // the demo's world window, say
    other.show();
    Blocked main(form.get()), worldWindow(&other);
    bool mainWhileAsked = false, worldWhileAsked = true;
    app::QtFileDialogs dialogs(form.get());
    QTimer::singleShot(0, [&] {
        mainWhileAsked = main.blocked;
        worldWhileAsked = worldWindow.blocked;
        QApplication::activeModalWidget()->close();
    });
    EXPECT_FALSE(dialogs.openFile(ParamFiles::kOpenFilter, 1));
    EXPECT_TRUE(mainWhileAsked);
    EXPECT_FALSE(worldWhileAsked);
    EXPECT_FALSE(main.blocked);
}

TEST_F(Files, DroppedParameterFileOpensAsOpenDoesAndJoinsTheRecentList) {
    make();
    servoFound();
    testfiles::Bytes block(world.servo()->block.begin(), world.servo()->block.end());
    block[4] = block[5] = 77; // travel
    const auto svo = dir.path() / "dropped.SVO";
    testfiles::writeFile(svo, block);
    drop({QUrl::fromLocalFile(q(svo))}, true);
    EXPECT_EQ(panel().position(PanelModel::Slider::Angle), 77);
    EXPECT_TRUE(files.calls.empty()); // no dialog asked
    EXPECT_EQ(app::Preferences::recentFiles(), QStringList{q(svo)});

    // Not taken: two files at once, another kind, a file that is not local.
    const auto svc = dir.path() / "x.svc";
    testfiles::writeFile(svc, block);
    drop({QUrl::fromLocalFile(q(svo)), QUrl::fromLocalFile(q(svo))}, false);
    drop({QUrl::fromLocalFile(q(svc))}, false);
    drop({QUrl("https://example.com/a.svo")}, false);

    // From the recent list: the Open button's menu and the pane's menu carry it.
    panel().setPosition(PanelModel::Slider::Angle, 20);
    std::unique_ptr<QMenu> menu(form->makeRecentMenu());
    QAction* entry = menu->actions().front();
    EXPECT_EQ(entry->data().toString(), q(svo));
    entry->trigger();
    EXPECT_EQ(panel().position(PanelModel::Slider::Angle), 77);
    std::unique_ptr<QMenu> paneMenu(form->makePaneMenu());
    QStringList items;
    for (QAction* a : paneMenu->actions())
        items << a->text();
    EXPECT_TRUE(items.contains("Open recent"));
    EXPECT_EQ(items.back(), "Save log...");
    // A file that is gone is named and leaves the list.
    std::filesystem::remove(svo);
    form->openRecent(q(svo));
    EXPECT_TRUE(app::Preferences::recentFiles().isEmpty());
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_NE(notices.notices[0].text.find("dropped.SVO"), std::string::npos);
}

TEST_F(Files, PreferencesLiveInTheUsersSettingsNotInTheShippedFile) {
    app::Preferences::addRecentFile("/a/one.svo");
    app::Preferences::addRecentFile("/a/two.svo");
    app::Preferences::addRecentFile("/a/one.svo");
    EXPECT_EQ(app::Preferences::recentFiles(), (QStringList{"/a/one.svo", "/a/two.svo"}));
    for (int i = 0; i < 20; ++i)
        app::Preferences::addRecentFile(QStringLiteral("/a/%1.svo").arg(i));
    EXPECT_EQ(app::Preferences::recentFiles().size(), app::Preferences::kMaxRecent);
    EXPECT_EQ(app::Preferences::recentFiles().front(), "/a/19.svo");
    const QString file = app::Preferences::fileName();
    EXPECT_FALSE(file.endsWith("servoprog.ini"));
    EXPECT_TRUE(QSettings(file, QSettings::IniFormat).contains("files/recent"));
}

} // namespace
