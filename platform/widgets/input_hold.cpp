#include "platform/widgets/input_hold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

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
    case QEvent::NativeGesture:
    // The window system makes one of the Menu key or a right click; on its
    // own it would open a control's menu, with a grab of its own.
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Input that belongs to the moment it comes in and means nothing later: a
// drag over the window answers at once whether it may drop, and an input
// method composes for the control that had the focus. Refused while the
// hold is engaged, wherever it goes.
bool isRefused(QEvent::Type type)
{
    switch (type) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// How much of the hold's room an event may still take.
enum class Room { Continuous, Ordinary, Release };

Room roomFor(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchUpdate:
    case QEvent::TabletMove:
        return Room::Continuous;
    case QEvent::KeyPress:
        return static_cast<const QKeyEvent *>(event)->isAutoRepeat() ? Room::Continuous : Room::Ordinary;
    case QEvent::KeyRelease:
        return static_cast<const QKeyEvent *>(event)->isAutoRepeat() ? Room::Continuous : Room::Release;
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletRelease:
        return Room::Release;
    default:
        return Room::Ordinary;
    }
}

bool isMerged(QEvent::Type type)
{
    return type == QEvent::MouseMove || type == QEvent::TabletMove;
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
    dropped_ = 0;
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
    if (engaged_ && isRefused(event->type())) {
        ++dropped_;
        return true;
    }
    // Input reaches a window first and is passed on from there to its
    // widgets, so holding it at the windows holds all of it exactly once.
    if (!engaged_ || !watched->isWindowType() || !isUserInput(event->type()))
        return QObject::eventFilter(watched, event);
    if (isMerged(event->type()) && !held_.empty() && held_.back().receiver == watched &&
        held_.back().event->type() == event->type()) {
        held_.back().event.reset(event->clone());
        return true;
    }
    int limit = kHeldCeiling;
    switch (roomFor(event)) {
    case Room::Continuous:
        limit = kContinuousLimit;
        break;
    case Room::Ordinary:
        limit = kHeldLimit;
        break;
    case Room::Release:
        break;
    }
    if (heldCount() >= limit)
        ++dropped_;
    else
        held_.push_back(Held{watched, std::unique_ptr<QEvent>(event->clone())});
    // A dropped event is still taken out of delivery: it belongs to the time
    // the program was busy.
    return true;
}

} // namespace dedurovaz
