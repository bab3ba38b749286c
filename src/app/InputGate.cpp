/*
 * Gates mouse input by time: each press or wheel turn carries the window system's timestamp, and
 * the gate compares it with the start and end of the last handler. Both ends are read from the
 * steady clock and turned into event-clock time by eventNow(). note() keeps that conversion
 * current from every delivered event, and handlerStarted() and handlerFinished() record the
 * outermost handler's span. eventFilter() asks stale() about each event and drops a stale press
 * together with its release.
 */
#include "app/InputGate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QInputEvent>

#include <algorithm>
#include <limits>

namespace servo::app {

namespace {
qint64 steadyMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}
} // namespace

InputGate::InputGate(MsClock clock) : now_(clock ? std::move(clock) : MsClock(steadyMs)) {
    // Application-wide, so that a press is seen before any widget's own filter.
    QCoreApplication::instance()->installEventFilter(this);
}

InputGate::~InputGate() {
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void InputGate::watch(QWidget* window) {
    windows_.emplace_back(window);
}

void InputGate::exempt(QWidget* widget) {
    exempt_.emplace_back(widget);
}

void InputGate::handlerStarted() {
    // Only the outermost call records a start; depth_ counts the nested pairs.
    if (depth_++ > 0) return;
    haveStart_ = haveStamp_;
    pendingStart_ = haveStamp_ ? eventNow() : 0;
}

void InputGate::handlerFinished() {
    if (depth_ > 0 && --depth_ > 0) return; // an inner handler: the outer one goes on
    if (!haveStamp_) return; // no input seen yet: nothing can have queued up behind it
    // Without a known start, every press before the end counts as made during the handler.
    startStamp_ = haveStart_ ? pendingStart_ : std::numeric_limits<qint64>::min();
    endStamp_ = eventNow();
    haveStart_ = false;
    haveEnd_ = true;
}

bool InputGate::watched(QObject* object) const {
    if (!object->isWidgetType()) return false;
    QWidget* window = static_cast<QWidget*>(object)->window();
    return std::any_of(windows_.begin(), windows_.end(),
                       [window](const QPointer<QWidget>& w) { return w == window; });
}

bool InputGate::stale(quint64 stamp) const {
    const auto at = static_cast<qint64>(stamp);
    // With a handler from 1000 to 2000 on the event clock, a press at 1500 is dropped. One at 1996
    // passes, as 2001 is not below 2000. One at 999 passes, as it came before the start.
    return haveEnd_ && at >= startStamp_ && at + kClockSlackMs < endStamp_ &&
           static_cast<quint64>(endStamp_ - at) <= kMaxBlockMs;
}

void InputGate::note(quint64 stamp) {
    const qint64 delay = now_() - static_cast<qint64>(stamp);
    // Delays of 30 then 20 leave offset_ at 20. A later delay of 40 keeps it at 20, while one of
    // 700000 exceeds it by more than kMaxBlockMs and becomes the new offset.
    if (!haveStamp_ || delay < offset_ || static_cast<quint64>(delay - offset_) > kMaxBlockMs)
        offset_ = delay;
    haveStamp_ = true;
}

bool InputGate::eventFilter(QObject* object, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease && type != QEvent::Wheel)
        return false;
    if (!watched(object)) return false;
    const quint64 stamp = static_cast<QInputEvent*>(event)->timestamp();
    if (type == QEvent::MouseButtonRelease) {
        if (dropRelease_) {
            dropRelease_ = false;
            return true;
        }
        // Releases are passed and still tie the clocks.
        note(stamp);
        return false;
    }
    const bool exempted = std::any_of(exempt_.begin(), exempt_.end(),
                                      [object](const QPointer<QWidget>& w) { return w == object; });
    if (!exempted && stale(stamp)) {
        // A wheel turn has no release, so the flag is set only for button presses.
        if (type != QEvent::Wheel) dropRelease_ = true;
        return true;
    }
    if (type != QEvent::Wheel) dropRelease_ = false;
    note(stamp);
    return false;
}

} // namespace servo::app
