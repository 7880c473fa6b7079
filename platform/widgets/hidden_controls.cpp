#include "platform/widgets/hidden_controls.h"

#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QChildEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace dedurovaz {

namespace {

bool changesByAccessibility(const QObject *object)
{
    return qobject_cast<const QLineEdit *>(object) != nullptr || qobject_cast<const QAbstractSlider *>(object) != nullptr;
}

// Consulted before the toolkit's own interfaces: a text box or a slider
// that is not shown gets a plain one, with its name and role but nothing
// that changes it. Every other object gets the toolkit's.
QAccessibleInterface *plainWhileHidden(const QString &, QObject *object)
{
    if (!changesByAccessibility(object))
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (widget->isWindow() || widget->isVisibleTo(widget->window()))
        return nullptr;
    QAccessible::Role role = QAccessible::EditableText;
    if (qobject_cast<QScrollBar *>(widget) != nullptr)
        role = QAccessible::ScrollBar;
    else if (qobject_cast<QAbstractSlider *>(widget) != nullptr)
        role = QAccessible::Slider;
    return new QAccessibleWidget(widget, role);
}

// The interfaces of a control and of what it holds are made afresh at their
// next use, so that they follow what is shown now.
void forgetInterfaces(QWidget &control)
{
    QList<QWidget *> widgets = control.findChildren<QWidget *>();
    widgets.prepend(&control);
    for (QWidget *widget : widgets) {
        if (!changesByAccessibility(widget))
            continue;
        if (QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(interface));
    }
}

} // namespace

HiddenControls::HiddenControls(QWidget &window) : QObject(&window), window_(window)
{
    static const bool installed = [] {
        QAccessible::installFactory(plainWhileHidden);
        return true;
    }();
    (void)installed;
    window_.installEventFilter(this);
    for (QObject *child : window_.children())
        if (child->isWidgetType())
            watch(*static_cast<QWidget *>(child));
}

void HiddenControls::watch(QWidget &control)
{
    control.installEventFilter(this);
    // A child of the window announces itself from inside its constructor,
    // before it can be changed; one that is never shown or hidden after
    // that gets its state once it is made.
    QMetaObject::invokeMethod(
        this,
        [this, control = QPointer<QWidget>(&control)] {
            if (!control.isNull())
                follow(*control);
        },
        Qt::QueuedConnection);
}

void HiddenControls::follow(QWidget &control)
{
    // A dialog made on the window is a window of its own.
    if (control.isWindow())
        return;
    const bool shown = !control.isHidden();
    if (control.isEnabled() != shown)
        control.setEnabled(shown);
}

bool HiddenControls::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &window_) {
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType())
                watch(*static_cast<QWidget *>(child));
        }
        return QObject::eventFilter(watched, event);
    }
    // Show and Hide come before the toolkit tells the accessibility tree,
    // so the tree hears of the control's new node; they come only while
    // the window is shown. ShowToParent and HideToParent come for the
    // control's own showing and hiding in any case, after the rest.
    const QEvent::Type type = event->type();
    const bool toParent = type == QEvent::ShowToParent || type == QEvent::HideToParent;
    if (type != QEvent::Show && type != QEvent::Hide && !toParent)
        return QObject::eventFilter(watched, event);
    auto *control = static_cast<QWidget *>(watched);
    if (!control->isWindow()) {
        follow(*control);
        if (!toParent || !window_.isVisible())
            forgetInterfaces(*control);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace dedurovaz
