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

    explicit InputGate(MsClock clock = {});
    ~InputGate() override;

    // Mouse presses and wheel turns on the widgets of this top-level window are gated.
    void watch(QWidget* window);
    // Tells the gate that a handler has just returned.
    void handlerFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool watched(QObject* object) const;
    bool stale(quint64 stamp) const;
    void note(quint64 stamp);

    MsClock now_;
    std::vector<QPointer<QWidget>> windows_;
    // The event clock runs apart from ours: the last delivered press or release ties them.
    bool haveStamp_ = false;
    quint64 lastStamp_ = 0;
    qint64 lastWall_ = 0;
    // The last handler's end on the event clock.
    bool haveEnd_ = false;
    quint64 endStamp_ = 0;
    // A dropped press takes its release with it.
    bool dropRelease_ = false;
};

} // namespace servo::app
