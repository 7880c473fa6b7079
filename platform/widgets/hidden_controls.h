#pragma once

#include <QObject>

class QWidget;

namespace dedurovaz {

// Keeps the controls of one window inert while they are not shown. A
// control placed on the window is enabled exactly while it is shown:
// hidden, it holds no focus, and its clicks, its focus and its menu refuse
// every request, the accessibility tree's included. The accessibility tree
// meets a text box or a scroll bar that is not shown as a plain control,
// without the text, editing and value interfaces through which a screen
// reader could change it; shown again, it reads and edits as before.
// Controls made later on the window come under the same rule. Watches the
// window from its construction on and must not outlive it.
class HiddenControls : public QObject {
public:
    explicit HiddenControls(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget &control);
    void follow(QWidget &control);

    QWidget &window_;
};

} // namespace dedurovaz
