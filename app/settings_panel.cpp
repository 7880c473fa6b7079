/*
 * Builds the controls that choose a run's settings on a given window, and turns their state into a
 * RunSettings when asked. The constructor makes the widgets in its initializer list; its body then
 * sets the first choices, the keys, the styles and what is shown. The widgets held by plain
 * pointers belong to Qt's parent-child tree, so the window must outlive their use here, while the
 * count entry belongs to the panel itself.
 */
#include "app/settings_panel.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include "app/option_frame_keys.h"
#include "app/layout.h"
#include "app/panel_fonts.h"

namespace dedurovaz {

namespace {

// The red buttons set their text colour along with their background: a
// dark desktop theme's light button text would hardly show on the pink.
const QString kRedButtonStyle = QStringLiteral(
    "QPushButton { background-color: rgb(255, 128, 128); color: black; border: 2px outset rgb(255, 176, 176); }"
    "QPushButton:pressed { border-style: inset; }"
    "QPushButton:focus { border-color: rgb(96, 32, 32); }");

// The panel's controls keep the toolkit's own colours; the frames are
// filled so that they stand out from the surface as boxes.
QGroupBox *frame(const QString &title, const ControlPlace &place, QWidget &window)
{
    auto *frame = placed(new QGroupBox(title, &window), place);
    frame->setAutoFillBackground(true);
    return frame;
}

// The frame as parent is what groups the buttons: Qt unchecks only radio buttons that share a
// parent, so choosing No under Rotation leaves Yes under Movement as it is.
QRadioButton *option(const QString &caption, const ControlPlace &place, QGroupBox *frame)
{
    auto *option = placed(new QRadioButton(caption, frame), place);
    option->setFont(captionFont());
    return option;
}

CaptionButton *button(const QString &caption, const ControlPlace &place, QWidget &window, const QFont &font)
{
    auto *button = placed(new CaptionButton(caption, &window), place);
    button->setFont(font);
    return button;
}

} // namespace

// Members are initialized in the order the header declares them, whatever the order here, so each
// frame must stay declared before the option buttons that take it as their parent.
SettingsPanel::SettingsPanel(QWidget &window, MessageService &messages)
    : frGeneration_(frame(QStringLiteral("Generation method"), layoutOf("frGeneration"), window)),
      optGenAut_(option(QStringLiteral("Automatic"), layoutOf("optGenAut"), frGeneration_)),
      optGenMan_(option(QStringLiteral("Manual"), layoutOf("optGenMan"), frGeneration_)),
      frRotation_(frame(QStringLiteral("Rotation"), layoutOf("frRotation"), window)),
      optRotYes_(option(QStringLiteral("Yes"), layoutOf("optRotYes"), frRotation_)),
      optRotNo_(option(QStringLiteral("No"), layoutOf("optRotNo"), frRotation_)),
      frMovement_(frame(QStringLiteral("Movement"), layoutOf("frMovement"), window)),
      optMovYes_(option(QStringLiteral("Yes"), layoutOf("optMovYes"), frMovement_)),
      optMovNo_(option(QStringLiteral("No"), layoutOf("optMovNo"), frMovement_)),
      frDilate_(frame(QStringLiteral("Dilate/Shrink"), layoutOf("frDilate"), window)),
      optDilYes_(option(QStringLiteral("Yes"), layoutOf("optDilYes"), frDilate_)),
      optDilNo_(option(QStringLiteral("No"), layoutOf("optDilNo"), frDilate_)),
      entry_(std::make_unique<CountEntry>(window, messages)),
      cmdStart_(button(QStringLiteral("&Click to start"), layoutOf("cmdStart"), window, captionFont())),
      cmdBye_(button(QStringLiteral("&Bye bye!"), layoutOf("cmdBye"), window, captionFont())),
      cmdBored_(button(QStringLiteral("I'm &Bored now"), layoutOf("cmdBored"), window, narrowButtonFont()))
{
    optGenAut_->setChecked(true);
    optRotYes_->setChecked(true);
    optMovYes_->setChecked(true);
    optDilYes_->setChecked(true);
    new OptionFrameKeys({optGenAut_, optGenMan_}, frGeneration_);
    new OptionFrameKeys({optRotYes_, optRotNo_}, frRotation_);
    new OptionFrameKeys({optMovYes_, optMovNo_}, frMovement_);
    new OptionFrameKeys({optDilYes_, optDilNo_}, frDilate_);

    cmdStart_->setStyleSheet(kRedButtonStyle);
    cmdBye_->setStyleSheet(kRedButtonStyle);
    // These two are not among controls(), so the loop at the end of the constructor leaves them
    // hidden.
    cmdBye_->hide();
    cmdBored_->hide();

    // The count box is named by its label; its scroll bar steps the same
    // count and says so.
    entry_->vsNumFigs().setAccessibleName(QStringLiteral("Number of figures, step by one"));
    entry_->vsNumFigs().setAccessibleDescription(QStringLiteral("Adds or removes one figure"));

    // Made after the window was shown, the panel's controls show only when
    // told to.
    for (QWidget *control : controls())
        control->show();
}

SettingsPanel::~SettingsPanel() = default;

// The option buttons are not listed, because Qt hides and shows them along with the frame that
// holds them. A control added directly to the window has to be listed here, or the constructor's
// loop will not show it.
std::vector<QWidget *> SettingsPanel::controls() const
{
    return {frGeneration_,        frMovement_,          frRotation_,          frDilate_,
            &entry_->lblNumFigs(), &entry_->lblRunTime(), &entry_->txtNumfigs(), &entry_->txtRunTime(),
            &entry_->vsNumFigs(),  cmdStart_};
}

// One button of each pair is enough to read, as the two exclude each other and the constructor
// checks one. Rotation is passed on as a step rather than a flag: No gives a step of 0.
RunSettings SettingsPanel::readSettings() const
{
    RunSettings settings;
    settings.manual = optGenMan_->isChecked();
    settings.rotationStep = optRotYes_->isChecked() ? kRotationStep : std::int16_t{0};
    settings.movement = optMovYes_->isChecked();
    settings.dilate = optDilYes_->isChecked();
    settings.figs = entry_->count();
    return settings;
}

} // namespace dedurovaz
