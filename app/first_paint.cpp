/*
 * An event filter notes the widget's first paint and quits the nested event loop in which a caller
 * waits.
 */
#include "app/first_paint.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

namespace dedurovaz {

FirstPaint::FirstPaint(QWidget &widget) : QObject(&widget), widget_(widget)
{
    widget_.installEventFilter(this);
}

void FirstPaint::wait(int milliseconds)
{
    if (done_)
        return;
    QEventLoop untilPainted;
    waiting_ = &untilPainted;
    QTimer::singleShot(milliseconds, &untilPainted, &QEventLoop::quit);
    untilPainted.exec();
    // A paint that comes after the timeout must not reach the destroyed loop.
    waiting_ = nullptr;
}

bool FirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &widget_ && event->type() == QEvent::Paint && !done_) {
        done_ = true;
        widget_.removeEventFilter(this);
        if (waiting_ != nullptr)
            waiting_->quit();
    }
    // The filter runs before the widget paints; passing the event on lets it paint before the loop
    // returns.
    return QObject::eventFilter(watched, event);
}

} // namespace dedurovaz
