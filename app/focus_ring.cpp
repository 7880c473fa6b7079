#include "app/focus_ring.h"

#include <algorithm>
#include <cstddef>

#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include "app/figure_file_chooser.h"
#include "app/manual_table.h"
#include "app/settings_panel.h"

namespace dedurovaz {

namespace {

// The lists are a list view inside a widget of their own that hands the
// focus on to the view. Both must move in the focus chain together, or Tab
// stops at the outer widget where it was made and is sent back from the
// view to wherever the view was put: the outer widget is given a focus
// policy of its own, so that the chain moves it with the view inside.
QWidget *compound(QWidget *control)
{
    if (control->focusProxy() != nullptr)
        control->setFocusPolicy(control->focusProxy()->focusPolicy());
    return control;
}

} // namespace

FocusRing::FocusRing(QWidget &window, const SettingsPanel &panel, const ManualTable &table,
                     const FigureFileChooser &files)
    : window_(window), panel_(panel), table_(table), files_(files)
{
}

std::vector<QWidget *> FocusRing::order() const
{
    const CountEntry &entry = panel_.entry();
    std::vector<QWidget *> order = {&panel_.optGenMan(), &panel_.optGenAut(), &panel_.optRotNo(),
                                    &panel_.optRotYes(), &panel_.optMovNo(),  &panel_.optMovYes(),
                                    &panel_.optDilNo(),  &panel_.optDilYes(), &entry.txtNumfigs(),
                                    &entry.txtRunTime(), &panel_.cmdBye()};
    for (int row = 0; table_.txtPts().isLoaded(row); ++row)
        for (const Column column : kColumns)
            order.push_back(table_.rowBoxes(row)[column]);
    const std::initializer_list<QWidget *> last = {&panel_.cmdStart(), files_.fFiles(),    &table_.cmdFileIO(),
                                                   files_.dirDir(),    &entry.vsNumFigs(), &panel_.cmdBored()};
    order.insert(order.end(), last);
    return order;
}

void FocusRing::setChain() const
{
    QWidget *previous = nullptr;
    for (QWidget *control : order()) {
        if (previous != nullptr)
            QWidget::setTabOrder(previous, compound(control));
        previous = control;
    }
}

bool FocusRing::step(bool next) const
{
    // Tab follows order() itself rather than the toolkit's focus chain: the
    // chain keeps the parts of a list that take no focus where the list was
    // made, and going backwards through them would land on the list out of
    // turn.
    const std::vector<QWidget *> order = this->order();
    const int size = static_cast<int>(order.size());
    const QWidget *focused = window_.focusWidget();
    const auto found = std::find_if(order.begin(), order.end(), [focused](const QWidget *control) {
        return focused != nullptr && (control == focused || control->isAncestorOf(focused));
    });
    const int current = found != order.end() ? static_cast<int>(found - order.begin()) : (next ? size - 1 : 0);
    for (int step = 1; step <= size; ++step) {
        QWidget *candidate = order[static_cast<std::size_t>((current + (next ? step : size - step)) % size)];
        if (takesTabFocus(*candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

bool FocusRing::takesTabFocus(const QWidget &control) const
{
    const QWidget *target = &control;
    while (target->focusProxy() != nullptr)
        target = target->focusProxy();
    return control.isVisibleTo(&window_) && control.isEnabled() && (target->focusPolicy() & Qt::TabFocus) != 0;
}

} // namespace dedurovaz
