/*
 * Paints the button in two passes: the style draws it without a caption, then the caption goes on
 * top, wrapped.
 */
#include "platform/ui/caption_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace dedurovaz {

CaptionButton::CaptionButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent) {}

void CaptionButton::paintEvent(QPaintEvent *event)
{
    (void)event;
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Set aside because the style would otherwise draw the caption too, unwrapped, under the
    // wrapped one.
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    option.text = caption;
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.drawItemText(contents, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, palette(),
                         isEnabled(), caption, QPalette::ButtonText);
}

} // namespace dedurovaz
