#pragma once

#include <QObject>

class QEventLoop;
class QWidget;

namespace dedurovaz {

// Watches a widget for its first paint, from its construction on. wait()
// runs the program's events until that paint has happened or the given
// time has passed, whichever comes first; after the first paint it returns
// at once. The watch must not outlive the widget.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget &widget);

    void wait(int milliseconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &widget_;
    bool done_ = false;
    QEventLoop *waiting_ = nullptr;
};

} // namespace dedurovaz
