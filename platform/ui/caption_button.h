#pragma once

#include <QPushButton>

namespace dedurovaz {

// A push button whose caption wraps onto further lines when it is wider
// than the button, centred both ways, with its access key underlined. A
// QPushButton would cut such a caption off at both ends.
class CaptionButton : public QPushButton {
    Q_OBJECT

public:
    explicit CaptionButton(const QString &caption, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace dedurovaz
