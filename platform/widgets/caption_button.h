#pragma once

#include <QPushButton>

namespace dedurovaz {

// A push button whose caption wraps onto further lines when it is wider
// than the button, centred both ways, with its access key underlined. A
// QPushButton would cut such a caption off at both ends. Return and the
// keypad's Enter press the button when it has the focus, as Space does; a
// QPushButton leaves them to the default button of a dialog.
class CaptionButton : public QPushButton {
    Q_OBJECT

public:
    explicit CaptionButton(const QString &caption, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace dedurovaz
