// Drops the mouse clicks a user made while a handler blocked the window thread. Such clicks
// wait in the window system's queue and would otherwise be delivered after the handler
// returns, re-running Read, Write or UPF behind the user's back.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace servo::app {

class InputGate : public QObject {
public:
    // Milliseconds of a monotonic clock; empty: the system's steady clock.
    using MsClock = std::function<qint64()>;
    // A press older than the last handler's end by more than this is taken to come from a
    // restarted or wrapped event clock, not from a blocked thread, and is let through.
    static constexpr quint64 kMaxBlockMs = 10 * 60 * 1000;
    // Both clocks are read in whole milliseconds, the event clock perhaps from a coarse tick:
    // a press stamped within this much of a handler's end may have been made after it, and
    // is passed. A handler shorter than this (a poll tick) drops nothing.
    static constexpr qint64 kClockSlackMs = 5;

    explicit InputGate(MsClock clock = {});
    ~InputGate() override;

    // Mouse presses and wheel turns on the widgets of this top-level window are gated.
    void watch(QWidget* window);
    // Presses on this widget are always let through, even those made while a handler ran.
    void exempt(QWidget* widget);
    // Tells the gate that a handler starts and that it has just returned. Presses made in
    // between are dropped; a press made before the start is passed, even when it is delivered
    // after the end (it waited in the queue behind the handler). Nested pairs (a poll tick
    // inside a dialog of a handler) count as the outer handler.
    void handlerStarted();
    void handlerFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool watched(QObject* object) const;
    bool stale(quint64 stamp) const;
    void note(quint64 stamp);
    // Now, on the event clock.
    qint64 eventNow() const { return now_() - offset_; }

    MsClock now_;
    std::vector<QPointer<QWidget>> windows_;
    std::vector<QPointer<QWidget>> exempt_;
    // The event clock runs apart from ours. They are tied by the smallest delay seen between
    // an event's stamp and its delivery: the quickest delivery is closest to the clocks' true
    // offset. A delay longer than that by more than kMaxBlockMs means the event clock
    // restarted: the tie is made afresh.
    bool haveStamp_ = false;
    qint64 offset_ = 0;
    // The last handler's start and end on the event clock.
    int depth_ = 0;
    bool haveStart_ = false;
    qint64 pendingStart_ = 0;
    bool haveEnd_ = false;
    qint64 startStamp_ = 0;
    qint64 endStamp_ = 0;
    // A dropped press takes its release with it.
    bool dropRelease_ = false;
};

} // namespace servo::app
