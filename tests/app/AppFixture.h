// The real main window, offscreen, on the simulated world, with a recording clock, a
// scripted poll timer and a hand-set input clock.
#pragma once

#include "UserSettings.h"
#include "app/MainWindow.h"
#include "common/FakePorts.h"
#include "sim/SimWorld.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// File dialogs that are cancelled, and notices that are only recorded: nothing modal opens.
struct CancelledFiles : testfiles::ScriptedFileDialogs {
    CancelledFiles() { cancelUnscripted = true; }
};
using testfiles::RecordedNotices;

struct Window : ::testing::Test {
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        isolateUserSettings();
    }

    servo::sim::SimWorld world;
    servo::sim::RecordingClock clock;
    servo::sim::ScriptedTimer timer;
    std::vector<QString> opened;
    CancelledFiles files;
    RecordedNotices notices;
    // The input gate's clock: it moves only when a test moves it.
    qint64 nowMs = 0;
    std::unique_ptr<servo::app::MainWindow> form;

    void make(const std::string& ini = "") {
        servo::app::MainWindowPorts ports{world, clock, &timer, servo::Settings::parse(ini),
                                          [this](const QString& url) { opened.push_back(url); }};
        ports.files = &files;
        ports.notice = &notices;
        ports.monotonicMs = [this] { return nowMs; };
        ports.rememberFiles = true; // into the test's own user settings
        form = std::make_unique<servo::app::MainWindow>(std::move(ports));
        form->show();
    }
    QWidget* child(const char* name) { return form->findChild<QWidget*>(name); }
    template <class W> W* child(const char* name) { return form->findChild<W*>(name); }
    servo::PanelModel& panel() { return form->programmer().panel(); }
};

// Counts the paint events a widget receives.
struct PaintCount : QObject {
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};
