#include "app/count_entry.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "app/entry_box.h"
#include "app/panel_fonts.h"
#include "engine/figure_set.h"
#include "platform/runtime/numeric.h"
#include "platform/runtime/runtime_error.h"
#include "platform/ui/message_service.h"
#include "platform/ui/number_text.h"

namespace dedurovaz {

namespace {

QLabel *label(const char *name, const QString &caption, QRect place, QWidget &parent)
{
    auto *label = new QLabel(caption, &parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setFont(entryLabelFont());
    // Filled, so that the label stands out from the surface as a box.
    label->setAutoFillBackground(true);
    return label;
}

QLineEdit *textBox(const char *name, const QString &text, QRect place, QWidget &parent)
{
    QLineEdit *box = entryBox(name, place, parent);
    box->setText(text);
    return box;
}

// A whole number read from a box, or the fallback when the box holds
// anything else. The entry checks keep the boxes valid while the panel is
// shown; reading them defensively keeps a run safe whatever they hold.
std::int16_t readBox(const QLineEdit &box, std::int16_t fallback, int minimum, int maximum)
{
    try {
        const std::int16_t value = textToInt16(box.text().toStdString());
        return value >= minimum && value <= maximum ? value : fallback;
    } catch (const RuntimeError &) {
        return fallback;
    }
}

} // namespace

CountEntry::CountEntry(QWidget &parent, MessageService &messages)
    : messages_(messages),
      lblNumFigs_(label("lblNumFigs", QStringLiteral("Number of &figures"), {32, 320, 161, 25}, parent)),
      txtNumfigs_(textBox("txtNumfigs", QStringLiteral("1"), {216, 320, 33, 27}, parent)),
      vsNumFigs_(new QScrollBar(Qt::Vertical, &parent)),
      lblRunTime_(label("lblRunTime", QStringLiteral("&Runtime (secs)"), {32, 360, 161, 25}, parent)),
      txtRunTime_(textBox("txtRunTime", QStringLiteral("5"), {208, 360, 41, 25}, parent))
{
    vsNumFigs_->setObjectName(QStringLiteral("vsNumFigs"));
    vsNumFigs_->setGeometry(256, 320, 17, 25);
    vsNumFigs_->setRange(1, 100);
    vsNumFigs_->setValue(1);
    vsNumFigs_->setSingleStep(1);
    vsNumFigs_->setFocusPolicy(Qt::StrongFocus);
    lblNumFigs_->setBuddy(txtNumfigs_);
    lblRunTime_->setBuddy(txtRunTime_);

    // Both signals come synchronously, inside the assignment that causes
    // them, so the three handlers nest as they drive each other. Neither
    // comes for an assignment that changes nothing.
    QObject::connect(txtNumfigs_, &QLineEdit::textChanged, txtNumfigs_, [this] { txtNumfigsChange(); });
    QObject::connect(txtRunTime_, &QLineEdit::textChanged, txtRunTime_, [this] { txtRunTimeChange(); });
    QObject::connect(vsNumFigs_, &QScrollBar::valueChanged, vsNumFigs_, [this] { vsNumFigsChange(); });
}

std::int16_t CountEntry::count() const { return readBox(*txtNumfigs_, 1, 1, kMaxFigures); }

std::int16_t CountEntry::runTime() const { return readBox(*txtRunTime_, 5, 1, kMaxRunTime); }

void CountEntry::limitScrollBar() { vsNumFigs_->setMaximum(kMaxFigures); }

void CountEntry::txtNumfigsChange()
{
    const auto reject = [this](const QString &message) {
        // The rejected text stays in the box while the message is shown.
        messages_.beep();
        messages_.message(message);
        txtNumfigs_->setText(QStringLiteral("1"));
        txtNumfigs_->setFocus();
    };
    const QString positive = QStringLiteral("Number of figures must be positive number!");
    const std::string text = txtNumfigs_->text().toStdString();
    if (!alldigits(text)) {
        reject(positive);
        return;
    }
    // At most three digits: the conversion cannot fail.
    const std::int16_t value = textToInt16(text);
    if (value > kMaxFigures)
        reject(QStringLiteral("No more than ") + numberText(kMaxFigures) + QStringLiteral(" figures"));
    else if (value <= 0)
        reject(positive);
    else
        vsNumFigs_->setValue(value);
}

void CountEntry::txtRunTimeChange()
{
    const std::string text = txtRunTime_->text().toStdString();
    if (!alldigits(text) || textToInt16(text) <= 0) {
        messages_.beep();
        messages_.message(QStringLiteral("Time must be positive number!"));
        txtRunTime_->setText(QStringLiteral("5"));
        txtRunTime_->setFocus();
    }
}

void CountEntry::vsNumFigsChange()
{
    // Whatever moved the scroll bar, a step, a drag or the count box, the
    // table follows it before the count box does.
    if (scrollFollower_)
        scrollFollower_(vsNumFigs_->value());
    txtNumfigs_->setText(numberText(vsNumFigs_->value()));
}

} // namespace dedurovaz
