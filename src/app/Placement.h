// Where the program's windows stand on a screen. Pure geometry on rectangles, so that every
// screen size can be tried without one.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace servo::app::placement {

// The available area of the screen `window` stands on, or none where there is no screen the
// user sees (the offscreen platform of tests and tools draws into memory, on a nominal screen):
// there, windows keep the places they are given.
std::optional<QRect> screenRoom(const QWidget& window);

// The top-left corner for a window of `size` that would like to stand at `wanted`: `wanted`
// where the window fits inside `room` (a screen's available area), else moved the least
// distance to lie inside it. A window larger than `room` keeps its top-left corner in it, so
// its title row and the controls along its top stay on the screen. The window is never
// resized.
QPoint inside(const QPoint& wanted, const QSize& size, const QRect& room);

// The top-left corner for a companion window of `size` next to the window `main`: at its right
// or left, below or above it, where there is room for the whole companion inside `room`. Where
// there is none, the place inside `room` that covers the least of `main` and none of
// `keepClear` (the main window's buttons); where even that is impossible, the one that
// covers the least of `keepClear`.
QPoint beside(const QRect& main, const QSize& size, const QRect& room,
              const QList<QRect>& keepClear = {}, int gap = 12);

// A main window and a companion window that go together (the demo's "Simulated world"): the
// companion `beside` the main window; where the screen is too narrow for both, the main window is
// first moved sideways inside `room` (never resized) if that lets the companion cover less of it.
// `keepClear` are rectangles of the main window at its place now; they move with it.
struct Pair {
    QPoint main;
    QPoint companion;
};
Pair sideBySide(const QRect& main, const QSize& companion, const QRect& room,
                const QList<QRect>& keepClear = {}, int gap = 12);

} // namespace servo::app::placement
