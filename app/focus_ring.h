#pragma once

#include <vector>

class QWidget;

namespace dedurovaz {

class FigureFileChooser;
class ManualTable;
class SettingsPanel;

// The window's keyboard focus ring: Tab and Shift+Tab go round the
// controls in the window's focus order, with the manual table's rows as
// they stand, passing over those that are hidden, disabled or that take no
// focus by Tab. The toolkit's own focus chain is set to the same order. The
// ring only points at the controls; it must not outlive them in use.
class FocusRing {
public:
    FocusRing(QWidget &window, const SettingsPanel &panel, const ManualTable &table,
              const FigureFileChooser &files);

    // The controls that can take the focus, in the window's focus order:
    // frames and labels take none (a label's access key goes to its buddy),
    // and the rows of the table follow each other, row by row.
    std::vector<QWidget *> order() const;

    // Sets the toolkit's focus chain to the order as it stands.
    void setChain() const;

    // Moves the focus to the next control of the order that takes it, or
    // the one before; false when none does. From outside the order, Tab
    // goes to its first control and Shift+Tab to its last.
    bool step(bool next) const;

private:
    bool takesTabFocus(const QWidget &control) const;

    QWidget &window_;
    const SettingsPanel &panel_;
    const ManualTable &table_;
    const FigureFileChooser &files_;
};

} // namespace dedurovaz
