/*
 * Makes a group of radio buttons one keyboard stop by filtering the key presses of each button.
 * The constructor installs the filter and sets the focus policies, which the toggled signal then
 * keeps in step with the choice. The filter turns a plain arrow key into a click on the
 * neighbouring button.
 */
#include "app/option_frame_keys.h"

#include <algorithm>
#include <cstddef>

#include <QKeyEvent>
#include <QRadioButton>

namespace dedurovaz {

namespace {

// Tab stops at the chosen option alone; a click still reaches the others.
void tabToChosen(QRadioButton *option, bool chosen)
{
    option->setFocusPolicy(chosen ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace

OptionFrameKeys::OptionFrameKeys(std::initializer_list<QRadioButton *> options, QObject *parent)
    : QObject(parent), options_(options)
{
    for (QRadioButton *option : options_) {
        option->installEventFilter(this);
        tabToChosen(option, option->isChecked());
        connect(option, &QRadioButton::toggled, this, [option](bool chosen) { tabToChosen(option, chosen); });
    }
}

bool OptionFrameKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    int step = 0;
    if (key->key() == Qt::Key_Right || key->key() == Qt::Key_Down)
        step = 1;
    else if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Up)
        step = -1;
    const auto found = std::find(options_.begin(), options_.end(), watched);
    if (step == 0 || key->modifiers() != Qt::NoModifier || found == options_.end())
        return false;
    const auto size = static_cast<std::ptrdiff_t>(options_.size());
    // Adding size keeps the remainder from going negative: with 3 options, Left on the first gives
    // (0 - 1 + 3) % 3 = 2, the last.
    const std::ptrdiff_t index = ((found - options_.begin()) + step + size) % size;
    QRadioButton *next = options_[static_cast<std::size_t>(index)];
    // A click, so that the option's handlers run as for the mouse.
    next->click();
    next->setFocus(Qt::TabFocusReason);
    // Stops the event here, or the button would handle the arrow as well.
    return true;
}

} // namespace dedurovaz
