#include "app/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <set>

namespace servo::app::placement {
namespace {

qint64 area(const QRect& r) {
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

// The one coordinate of `from` that lies in lo..hi, or lo when the span is too short.
int clampInto(int from, int lo, int hi) {
    return hi < lo ? lo : std::clamp(from, lo, hi);
}

} // namespace

std::optional<QRect> screenRoom(const QWidget& window) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return std::nullopt;
    const QScreen* screen = window.screen();
    if (!screen) return std::nullopt;
    return screen->availableGeometry();
}

QPoint inside(const QPoint& wanted, const QSize& size, const QRect& room) {
    return {clampInto(wanted.x(), room.left(), room.left() + room.width() - size.width()),
            clampInto(wanted.y(), room.top(), room.top() + room.height() - size.height())};
}

QPoint beside(const QRect& main, const QSize& size, const QRect& room,
              const QList<QRect>& keepClear, int gap) {
    const int w = size.width(), h = size.height();
    const int maxX = room.left() + room.width() - w, maxY = room.top() + room.height() - h;
    // Beside it, in this order of preference, each lined up with the main window's top or
    // left edge as far as the screen allows.
    const QPoint around[] = {
        {main.right() + 1 + gap, clampInto(main.top(), room.top(), maxY)},
        {main.left() - gap - w, clampInto(main.top(), room.top(), maxY)},
        {clampInto(main.left(), room.left(), maxX), main.bottom() + 1 + gap},
        {clampInto(main.left(), room.left(), maxX), main.top() - gap - h},
    };
    for (const QPoint& at : around)
        if (room.contains(QRect(at, size))) return at;

    // Overlapping it: the candidates are the edges of the room and the places where one of
    // the companion's edges meets an edge of the main window or of a rectangle to keep clear.
    std::set<int> xs{room.left(), maxX}, ys{room.top(), maxY};
    auto edges = [&](const QRect& r) {
        for (int x : {r.left() - gap - w, r.left() - w, r.right() + 1, r.right() + 1 + gap})
            xs.insert(x);
        for (int y : {r.top() - gap - h, r.top() - h, r.bottom() + 1, r.bottom() + 1 + gap})
            ys.insert(y);
    };
    edges(main);
    for (const QRect& r : keepClear)
        edges(r);

    QPoint best = inside(main.topRight() + QPoint(gap, 0), size, room);
    qint64 bestClear = std::numeric_limits<qint64>::max(), bestMain = bestClear;
    // A companion larger than the room keeps its top-left corner inside it.
    for (int cx : xs) {
        const int x = clampInto(cx, room.left(), maxX);
        if (x != cx && cx != room.left()) continue;
        for (int cy : ys) {
            const int y = clampInto(cy, room.top(), maxY);
            if (y != cy && cy != room.top()) continue;
            const QRect r(QPoint(x, y), size);
            qint64 clear = 0;
            for (const QRect& k : keepClear)
                clear += area(r.intersected(k));
            const qint64 covered = area(r.intersected(main));
            if (clear < bestClear || (clear == bestClear && covered < bestMain)) {
                best = {x, y};
                bestClear = clear;
                bestMain = covered;
            }
        }
    }
    return best;
}

Pair sideBySide(const QRect& main, const QSize& companion, const QRect& room,
                const QList<QRect>& keepClear, int gap) {
    const int left = room.left(), right = room.left() + room.width() - main.width();
    Pair best{main.topLeft(), {}};
    qint64 bestClear = std::numeric_limits<qint64>::max(), bestMain = bestClear;
    // Where the main window stands now comes first and wins ties: it moves only for a gain.
    for (int x : {main.left(), left, right}) {
        if (x != main.left() && (x < left || x > std::max(left, right))) continue;
        const QPoint shift(x - main.left(), 0);
        const QRect m = main.translated(shift);
        QList<QRect> clear;
        for (const QRect& k : keepClear)
            clear << k.translated(shift);
        const QPoint at = beside(m, companion, room, clear, gap);
        const QRect h(at, companion);
        qint64 covered = 0;
        for (const QRect& k : clear)
            covered += area(h.intersected(k));
        const qint64 onMain = area(h.intersected(m));
        if (covered < bestClear || (covered == bestClear && onMain < bestMain)) {
            best = {m.topLeft(), at};
            bestClear = covered;
            bestMain = onMain;
        }
    }
    return best;
}

} // namespace servo::app::placement
