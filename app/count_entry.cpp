#include "app/count_entry.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <optional>
#include <string>

#include "app/entry_box.h"
#include "app/layout.h"
#include "app/panel_fonts.h"
#include "engine/entry_rules.h"
#include "platform/runtime/numeric.h"
#include "platform/runtime/runtime_error.h"
#include "platform/widgets/message_service.h"
#include "platform/widgets/number_text.h"

namespace dedurovaz {

namespace {

QLabel *label(const QString &caption, const ControlPlace &place, QWidget &parent)
{
    auto *label = placed(new QLabel(caption, &parent), place);
    label->setFont(entryLabelFont());
    // Filled, so that the label stands out from the surface as a box.
    label->setAutoFillBackground(true);
    return label;
}

QLineEdit *textBox(const QString &text, const ControlPlace &place, QWidget &parent)
{
    QLineEdit *box = entryBox(place, parent);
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
      lblNumFigs_(label(QStringLiteral("Number of &figures"), layoutOf("lblNumFigs"), parent)),
      txtNumfigs_(textBox(numberText(kDefaultCount), layoutOf("txtNumfigs"), parent)),
      vsNumFigs_(placed(new QScrollBar(Qt::Vertical, &parent), layoutOf("vsNumFigs"))),
      lblRunTime_(label(QStringLiteral("&Runtime (secs)"), layoutOf("lblRunTime"), parent)),
      txtRunTime_(textBox(numberText(kDefaultRunTime), layoutOf("txtRunTime"), parent))
{
    vsNumFigs_->setRange(kMinFigures, 100);
    vsNumFigs_->setValue(kDefaultCount);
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

std::int16_t CountEntry::count() const { return readBox(*txtNumfigs_, kDefaultCount, kMinFigures, kMaxFigures); }

std::int16_t CountEntry::runTime() const
{
    return readBox(*txtRunTime_, kDefaultRunTime, kMinRunTime, kMaxRunTime);
}

void CountEntry::limitScrollBar() { vsNumFigs_->setMaximum(kMaxFigures); }

void CountEntry::txtNumfigsChange()
{
    const std::string text = txtNumfigs_->text().toStdString();
    if (const std::optional<Correction> correction = checkCount(text)) {
        reject(*txtNumfigs_, *correction);
        return;
    }
    // The check passed: at most three digits, so the conversion cannot fail.
    vsNumFigs_->setValue(textToInt16(text));
}

void CountEntry::txtRunTimeChange()
{
    if (const std::optional<Correction> correction = checkRunTime(txtRunTime_->text().toStdString()))
        reject(*txtRunTime_, *correction);
}

void CountEntry::reject(QLineEdit &box, const Correction &correction)
{
    // The rejected text stays in the box while the message is shown; the
    // default written back runs the box's handler once more, nested, before
    // the focus comes back.
    messages_.beep();
    messages_.message(QString::fromStdString(correction.message));
    box.setText(QString::fromStdString(correction.text));
    box.setFocus();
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
