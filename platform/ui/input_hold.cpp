#include "platform/ui/input_hold.h"

#include <QCoreApplication>
#include <QEvent>

namespace dedurovaz {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

InputHold::InputHold(QObject *parent) : QObject(parent) {}

InputHold::~InputHold()
{
    disengage();
}

void InputHold::engage()
{
    if (engaged_ || QCoreApplication::instance() == nullptr)
        return;
    QCoreApplication::instance()->installEventFilter(this);
    engaged_ = true;
}

void InputHold::release()
{
    disengage();
    // Taken out first: a handler run by a delivered event may engage the
    // hold again or release it.
    std::vector<Held> kept = std::move(held_);
    held_.clear();
    for (Held &held : kept) {
        if (!held.receiver.isNull())
            QCoreApplication::sendEvent(held.receiver.data(), held.event.get());
    }
}

void InputHold::drop()
{
    held_.clear();
}

void InputHold::disengage()
{
    if (!engaged_)
        return;
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
    engaged_ = false;
}

bool InputHold::eventFilter(QObject *watched, QEvent *event)
{
    // Input reaches a window first and is passed on from there to its
    // widgets, so holding it at the windows holds all of it exactly once.
    if (!engaged_ || !watched->isWindowType() || !isUserInput(event->type()))
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove && !held_.empty() && held_.back().receiver == watched &&
        held_.back().event->type() == QEvent::MouseMove)
        held_.back().event.reset(event->clone());
    else
        held_.push_back(Held{watched, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

} // namespace dedurovaz
