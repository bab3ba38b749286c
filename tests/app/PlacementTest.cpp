// Where the windows stand on screens of every size: the main window inside the screen at its
// wanted place or moved, never resized; the demo's world window beside it, or where it covers
// the least of it and none of its buttons.
#include "app/Placement.h"

#include <gtest/gtest.h>

#include <limits>

using namespace servo::app;

namespace {

const QSize kMain(995, 720), kWorld(367, 655);

// The seven corner buttons of a main window standing at `at`.
QList<QRect> buttonsAt(const QPoint& at) {
    QList<QRect> out;
    for (int i = 0; i < 7; ++i)
        out << QRect(at + QPoint(213 + i * 105, 7), QSize(104, 30));
    return out;
}

qint64 area(const QRect& r) {
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

TEST(Placement, MainWindowKeepsItsPlaceWhereItFitsAndIsMovedIntoTheScreenOtherwise) {
    const struct {
        QRect room; // the screen's available area
        QPoint want;
    } cases[] = {
        {{0, 0, 1920, 1080}, {200, 200}},
        {{0, 0, 1366, 768}, {200, 48}},    // the bottom would be 152 pixels off the screen
        {{0, 0, 1280, 720}, {200, 0}},     // as tall as the screen
        {{0, 27, 1366, 741}, {200, 48}},   // a panel at the top
        {{0, 0, 1366, 728}, {200, 8}},     // a panel at the bottom
        {{0, 0, 1100, 1000}, {105, 200}},  // too narrow for x 200
        {{0, 0, 800, 600}, {0, 0}},        // smaller than the window: its top-left stays on it
        {{1920, 0, 1280, 720}, {1920, 0}}, // a second screen at the right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.room.x() << "," << c.room.y() << " " << c.room.width()
                                        << "x" << c.room.height());
        const QPoint at = placement::inside({200, 200}, kMain, c.room);
        EXPECT_EQ(at, c.want);
        if (c.room.width() >= kMain.width() && c.room.height() >= kMain.height()) {
            EXPECT_TRUE(c.room.contains(QRect(at, kMain)));
        }
    }
    // The small windows likewise: the warning wants main + (170, 200).
    EXPECT_EQ(placement::inside({200 + 170, 48 + 200}, {442, 196}, {0, 0, 1366, 768}),
              QPoint(370, 248));
    EXPECT_EQ(placement::inside({1100, 650}, {442, 196}, {0, 0, 1366, 768}), QPoint(924, 572));
}

TEST(Placement, CompanionStandsBesideTheMainWindowWhereThereIsRoom) {
    const QRect room(0, 0, 1920, 1080);
    const QRect main(QPoint(200, 200), kMain);
    EXPECT_EQ(placement::beside(main, kWorld, room, buttonsAt(main.topLeft())),
              QPoint(200 + 995 + 12, 200));
    // No room at the right: at the left.
    const QRect right(QPoint(1920 - 995, 200), kMain);
    EXPECT_EQ(placement::beside(right, kWorld, room), QPoint(1920 - 995 - 12 - 367, 200));
}

// Where the companion cannot stand beside the main window, no position of it covers less of the
// main window without covering a button: checked against every position on the screen.
TEST(Placement, WithoutRoomCompanionCoversNoButtonAndTheLeastOfTheMainWindow) {
    const struct {
        QRect room;
        QPoint main;
        QSize companion;
    } cases[] = {
        {{0, 0, 1366, 768}, {200, 48}, {367, 655}},
        {{0, 0, 1280, 720}, {200, 0}, {367, 655}},
        {{0, 0, 1280, 720}, {0, 0}, {435, 627}},
        {{0, 0, 1024, 768}, {0, 48}, {367, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.room.width() << "x" << c.room.height());
        const QRect main(c.main, kMain);
        const QList<QRect> buttons = buttonsAt(c.main);
        const QRect got(placement::beside(main, c.companion, c.room, buttons), c.companion);
        EXPECT_TRUE(c.room.contains(got));
        for (const QRect& b : buttons)
            EXPECT_FALSE(got.intersects(b));
        qint64 least = std::numeric_limits<qint64>::max();
        for (int x = c.room.left(); x + c.companion.width() <= c.room.right() + 1; ++x)
            for (int y = c.room.top(); y + c.companion.height() <= c.room.bottom() + 1; ++y) {
                const QRect r(QPoint(x, y), c.companion);
                bool clear = true;
                for (const QRect& b : buttons)
                    clear = clear && !r.intersects(b);
                if (clear) least = std::min(least, area(r.intersected(main)));
            }
        EXPECT_EQ(area(got.intersected(main)), least);
    }
}

TEST(Placement, DemoWindowsShareANarrowScreenByMovingTheMainWindowSideways) {
    // 1366 x 768: both fit side by side once the main window stands at the left edge.
    const QRect room(0, 0, 1366, 768);
    const QPoint main = placement::inside({200, 200}, kMain, room);
    auto pair = placement::sideBySide(QRect(main, kMain), kWorld, room, buttonsAt(main));
    EXPECT_EQ(pair.main, QPoint(0, 48));
    EXPECT_FALSE(QRect(pair.companion, kWorld).intersects(QRect(pair.main, kMain)));
    EXPECT_TRUE(room.contains(QRect(pair.companion, kWorld)));
    // A wide screen: nothing moves.
    pair = placement::sideBySide(QRect({200, 200}, kMain), kWorld, {0, 0, 1920, 1080},
                                 buttonsAt({200, 200}));
    EXPECT_EQ(pair.main, QPoint(200, 200));
    EXPECT_EQ(pair.companion, QPoint(1207, 200));
    // 1280 x 720: some overlap is left, but not on a button.
    const QRect small(0, 0, 1280, 720);
    pair = placement::sideBySide(QRect({200, 0}, kMain), kWorld, small, buttonsAt({200, 0}));
    for (const QRect& b : buttonsAt(pair.main))
        EXPECT_FALSE(QRect(pair.companion, kWorld).intersects(b));
    EXPECT_TRUE(small.contains(QRect(pair.companion, kWorld)));
}

} // namespace
