#include "app/InputGate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QInputEvent>

#include <algorithm>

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

void InputGate::handlerFinished() {
    if (!haveStamp_) return; // no input seen yet: nothing can have queued up behind it
    endStamp_ = lastStamp_ + static_cast<quint64>(std::max<qint64>(0, now_() - lastWall_));
    haveEnd_ = true;
}

bool InputGate::watched(QObject* object) const {
    if (!object->isWidgetType()) return false;
    QWidget* window = static_cast<QWidget*>(object)->window();
    return std::any_of(windows_.begin(), windows_.end(),
                       [window](const QPointer<QWidget>& w) { return w == window; });
}

bool InputGate::stale(quint64 stamp) const {
    return haveEnd_ && stamp < endStamp_ && endStamp_ - stamp <= kMaxBlockMs;
}

void InputGate::note(quint64 stamp) {
    haveStamp_ = true;
    lastStamp_ = stamp;
    lastWall_ = now_();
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
        note(stamp);
        return false;
    }
    if (stale(stamp)) {
        if (type != QEvent::Wheel) dropRelease_ = true;
        return true;
    }
    if (type != QEvent::Wheel) dropRelease_ = false;
    note(stamp);
    return false;
}

} // namespace servo::app
