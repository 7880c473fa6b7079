#pragma once

#include <initializer_list>
#include <vector>

#include <QObject>

class QRadioButton;

namespace dedurovaz {

// A frame's option buttons as one stop of the keyboard: Tab stops at the
// chosen option only, the others can still be clicked, and every arrow key
// moves the choice, Right and Down to the next option and Left and Up to
// the one before, round the frame. Belongs to the given parent.
class OptionFrameKeys : public QObject {
public:
    OptionFrameKeys(std::initializer_list<QRadioButton *> options, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<QRadioButton *> options_;
};

} // namespace dedurovaz
