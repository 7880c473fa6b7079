#include "app/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>

#include "app/all_digits.h"
#include "engine/frame_loop.h"
#include "app/manual_check.h"
#include "platform/ui/message_service.h"
#include "platform/runtime/numeric.h"
#include "platform/runtime/random_source.h"
#include "platform/runtime/runtime_error.h"
#include "app/window_run_host.h"

namespace dedurovaz {

namespace {

const QColor kBackColor(64, 0, 64);
const QColor kForeColor(255, 255, 192);
const QString kRedButtonStyle = QStringLiteral(
    "QPushButton { background-color: rgb(255, 128, 128); border: 2px outset rgb(255, 176, 176); }"
    "QPushButton:pressed { border-style: inset; }"
    "QPushButton:focus { border-color: rgb(96, 32, 32); }");

QFont windowFont()
{
    QFont font(QStringLiteral("Sans Serif"), 12, QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont smallBoldFont()
{
    QFont font = windowFont();
    font.setPointSizeF(9.75);
    return font;
}

// The panel's controls keep the toolkit's own colours; the labels and
// frames are filled so that they stand out from the surface as boxes.
template <typename T>
T *filled(T *widget)
{
    widget->setAutoFillBackground(true);
    return widget;
}

QLineEdit *textBox(const QString &text, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setMaxLength(3);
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

// The widget that really takes the focus for a control: the lists hand it
// on to the list inside them, and the focus chain must hold that one.
QWidget *focusTarget(QWidget *control)
{
    return control->focusProxy() != nullptr ? control->focusProxy() : control;
}

} // namespace

const QString &MainWindow::title()
{
    static const QString text = QStringLiteral("Make moving, rotating, dilating/shrinking regular polygons");
    return text;
}

MainWindow::MainWindow(MessageService &messages, QWidget *parent)
    : QWidget(parent),
      messages_(messages),
      table_(*this, smallBoldFont()),
      fileChooser_(*this, messages_, [this] { return int{count()}; },
                   [this](int row) {
                       // Rows below the count always exist while the load
                       // button can be seen; a row that does not is skipped.
                       if (!table_.txtPts().isLoaded(row))
                           return FigureFileChooser::RowBoxes{};
                       return FigureFileChooser::RowBoxes{&table_.txtPts().at(row), &table_.txtX().at(row),
                                                          &table_.txtY().at(row), &table_.txtRad().at(row)};
                   })
{
    setWindowTitle(QStringLiteral("Dedurovaz"));
    setFont(windowFont());
    surface_->setObjectName(QStringLiteral("surface"));
    surface_->setBackColor(kBackColor);
    surface_->setForeColor(kForeColor);

    frGeneration = filled(new QGroupBox(QStringLiteral("Generation method"), this));
    optGenAut = new QRadioButton(QStringLiteral("Automatic"), frGeneration);
    optGenMan = new QRadioButton(QStringLiteral("Manual"), frGeneration);
    frRotation = filled(new QGroupBox(QStringLiteral("Rotation"), this));
    optRotYes = new QRadioButton(QStringLiteral("Yes"), frRotation);
    optRotNo = new QRadioButton(QStringLiteral("No"), frRotation);
    frMovement = filled(new QGroupBox(QStringLiteral("Movement"), this));
    optMovYes = new QRadioButton(QStringLiteral("Yes"), frMovement);
    optMovNo = new QRadioButton(QStringLiteral("No"), frMovement);
    frDilate = filled(new QGroupBox(QStringLiteral("Dilate/Shrink"), this));
    optDilYes = new QRadioButton(QStringLiteral("Yes"), frDilate);
    optDilNo = new QRadioButton(QStringLiteral("No"), frDilate);
    lblNumFigs = filled(new QLabel(QStringLiteral("Number of &figures"), this));
    txtNumfigs = textBox(QStringLiteral("1"), this);
    vsNumFigs = new QScrollBar(Qt::Vertical, this);
    lblRunTime = filled(new QLabel(QStringLiteral("&Runtime (secs)"), this));
    txtRunTime = textBox(QStringLiteral("5"), this);
    cmdStart = new CaptionButton(QStringLiteral("&Click to start"), this);
    cmdBye = new CaptionButton(QStringLiteral("&Bye bye!"), this);
    cmdBored = new CaptionButton(QStringLiteral("I'm &Bored now"), this);

    placeControls();
    setFocusOrder();

    connect(cmdStart, &QPushButton::clicked, this, &MainWindow::cmdStartClick);
    connect(cmdBye, &QPushButton::clicked, this, &MainWindow::cmdByeClick);
    connect(cmdBored, &QPushButton::clicked, this, &MainWindow::cmdBoredClick);
    connect(&table_.cmdFileIO(), &QPushButton::clicked, this, [this] { fileChooser_.cmdFileIOClick(); });
    table_.setListHider([this] { fileChooser_.hideLists(); });
    // Both signals come synchronously, inside the assignment that causes
    // them, so the three handlers nest as they drive each other. Neither
    // comes for an assignment that changes nothing.
    connect(txtNumfigs, &QLineEdit::textChanged, this, &MainWindow::txtNumfigsChange);
    connect(txtRunTime, &QLineEdit::textChanged, this, &MainWindow::txtRunTimeChange);
    connect(vsNumFigs, &QScrollBar::valueChanged, this, &MainWindow::vsNumFigsChange);
    // toggled(true) comes only when the choice changes to the option, so a
    // click on the option already chosen leaves the table alone.
    connect(optGenMan, &QRadioButton::toggled, this, [this](bool chosen) {
        if (chosen)
            optGenManClick();
    });
    connect(optGenAut, &QRadioButton::toggled, this, [this](bool chosen) {
        if (chosen)
            optGenAutClick();
    });

    // The client area the layout was made for; the load maximises the window.
    resize(737, 479);
    surface_->setGeometry(rect());
}

void MainWindow::placeControls()
{
    const auto place = [](QWidget *control, const char *name, int left, int top, int width, int height) {
        control->setObjectName(QString::fromLatin1(name));
        control->setGeometry(left, top, width, height);
    };
    place(frGeneration, "frGeneration", 32, 32, 305, 57);
    place(optGenAut, "optGenAut", 16, 16, 105, 33);
    place(optGenMan, "optGenMan", 168, 16, 81, 33);
    place(frRotation, "frRotation", 32, 104, 305, 57);
    place(optRotYes, "optRotYes", 16, 16, 81, 33);
    place(optRotNo, "optRotNo", 168, 16, 81, 33);
    place(frMovement, "frMovement", 32, 176, 305, 57);
    place(optMovYes, "optMovYes", 16, 16, 81, 33);
    place(optMovNo, "optMovNo", 168, 16, 81, 33);
    place(frDilate, "frDilate", 32, 248, 305, 57);
    place(optDilYes, "optDilYes", 16, 16, 81, 33);
    place(optDilNo, "optDilNo", 168, 16, 81, 33);
    place(lblNumFigs, "lblNumFigs", 32, 320, 161, 25);
    place(txtNumfigs, "txtNumfigs", 216, 320, 33, 27);
    place(vsNumFigs, "vsNumFigs", 256, 320, 17, 25);
    place(lblRunTime, "lblRunTime", 32, 360, 161, 25);
    place(txtRunTime, "txtRunTime", 208, 360, 41, 25);
    place(cmdStart, "cmdStart", 32, 400, 105, 33);
    place(cmdBye, "cmdBye", 32, 440, 105, 33);
    place(cmdBored, "cmdBored", 0, 0, 81, 49);

    for (QRadioButton *option : {optGenAut, optGenMan, optRotYes, optRotNo, optMovYes, optMovNo, optDilYes, optDilNo})
        option->setFont(smallBoldFont());
    optGenAut->setChecked(true);
    optRotYes->setChecked(true);
    optMovYes->setChecked(true);
    optDilYes->setChecked(true);

    lblNumFigs->setBuddy(txtNumfigs);
    lblRunTime->setBuddy(txtRunTime);

    vsNumFigs->setRange(1, 100);
    vsNumFigs->setValue(1);
    vsNumFigs->setSingleStep(1);
    vsNumFigs->setFocusPolicy(Qt::StrongFocus);

    for (CaptionButton *button : {cmdStart, cmdBye, cmdBored})
        button->setFont(smallBoldFont());
    cmdStart->setStyleSheet(kRedButtonStyle);
    cmdBye->setStyleSheet(kRedButtonStyle);

    cmdBye->hide();
    cmdBored->hide();
}

void MainWindow::setFocusOrder()
{
    // The controls that can take the focus, in the window's focus order.
    // Frames and labels take no focus; a label's access key goes to its
    // buddy instead.
    const std::initializer_list<QWidget *> order = {
        optGenMan, optGenAut,   optRotNo,    optRotYes,  optMovNo,   optMovYes,   optDilNo,
        optDilYes, txtNumfigs,  txtRunTime,  cmdBye,     &table_.txtPts().at(0), &table_.txtX().at(0),
        &table_.txtY().at(0), &table_.txtRad().at(0), cmdStart, focusTarget(fileChooser_.fFiles()), &table_.cmdFileIO(), focusTarget(fileChooser_.dirDir()),
        vsNumFigs, cmdBored,
    };
    QWidget *previous = nullptr;
    for (QWidget *control : order) {
        if (previous != nullptr)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

void MainWindow::load()
{
    // Without a window manager a request to maximise does nothing, so the
    // window is first given the screen's available area; a window manager
    // then maximises it as usual.
    if (const QScreen *screen = this->screen())
        setGeometry(screen->availableGeometry());
    showMaximized();
    surface_->print(title());
    vsNumFigs->setMaximum(30);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The running loop still uses the window and its surface, so nothing
    // is destroyed here: the run sees the flag at its next frame and
    // unwinds, and the program ends once the click handler has returned.
    if (running_)
        closedDuringRun_ = true;
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    surface_->setGeometry(QRect(QPoint(0, 0), event->size()));
    QWidget::resizeEvent(event);
}

void MainWindow::cmdStartClick()
{
    cmdBye->hide();
    if (!clicks) {
        if (optGenMan->isChecked())
            checkmanual();
        for (QWidget *control : std::initializer_list<QWidget *>{cmdStart, frGeneration, frMovement, frRotation,
                                                                 frDilate, lblNumFigs, lblRunTime, txtNumfigs,
                                                                 txtRunTime, vsNumFigs})
            control->hide();
        std::int16_t runTime = readBox(*txtRunTime, 5, 1, 999);
        animate(runTime);
        if (closedDuringRun_) {
            QCoreApplication::quit();
            return;
        }
    } else {
        surface_->cls();
        surface_->print(title());
        for (QWidget *control : std::initializer_list<QWidget *>{frGeneration, frMovement, frRotation, frDilate,
                                                                 lblNumFigs, lblRunTime, txtNumfigs, txtRunTime,
                                                                 vsNumFigs, cmdStart})
            control->show();
        cmdStart->setText(QStringLiteral("&Click to start"));
        if (optGenMan->isChecked()) {
            std::int16_t figures = count();
            showrows(figures);
        }
    }
    clicks = !clicks;
}

void MainWindow::cmdByeClick()
{
    close();
    QCoreApplication::quit();
}

void MainWindow::cmdBoredClick()
{
    bored = true;
}

void MainWindow::animate(std::int16_t &runTime)
{
    surface_->cls();
    WindowRunHost host(*surface_, {*cmdStart, *cmdBye, *cmdBored}, bored, closedDuringRun_);
    SeededRandom random(static_cast<std::uint64_t>(host.clock().now().secondsSinceMidnight()));
    // A run's figures are some tens of kilobytes: kept off the stack.
    auto figures = std::make_unique<FigureSet>();
    fillTables(*figures);
    const RunSettings settings = readSettings();
    if (settings.manual) {
        const std::vector<ManualFigure> rows = readManualRows(settings.figs);
        generateManual(*figures, settings, rows, random);
        std::int16_t count = settings.figs;
        hiderows(count);
        surface_->cls();
    } else {
        generateAutomatic(*figures, settings, random, surface_->canvas());
    }

    running_ = true;
    framesOfLastRun_ = runFrames(*figures, settings, runTime, surface_->canvas(), host);
    running_ = false;
}

RunSettings MainWindow::readSettings() const
{
    RunSettings settings;
    settings.manual = optGenMan->isChecked();
    settings.rotationStep = optRotYes->isChecked() ? 3 : 0;
    settings.movement = optMovYes->isChecked();
    settings.dilate = optDilYes->isChecked();
    settings.figs = readBox(*txtNumfigs, 1, 1, kMaxFigures);
    return settings;
}

std::vector<ManualFigure> MainWindow::readManualRows(int count) const
{
    // checkmanual has put valid numbers into every row before a Manual run;
    // a row that is missing or an entry that is not a number still gets the
    // same defaults checkmanual would write, so a run never fails here.
    const ManualFigure defaults;
    const auto entry = [](const ControlArray<QLineEdit> &boxes, int row, std::int16_t fallback) {
        return boxes.isLoaded(row) ? readBox(boxes.at(row), fallback, -32768, 32767) : fallback;
    };
    std::vector<ManualFigure> rows;
    for (int row = 0; row < count; ++row) {
        rows.push_back(ManualFigure{entry(table_.txtPts(), row, defaults.points),
                                    entry(table_.txtX(), row, defaults.x), entry(table_.txtY(), row, defaults.y),
                                    entry(table_.txtRad(), row, defaults.radius)});
    }
    return rows;
}

void MainWindow::txtNumfigsChange()
{
    const auto reject = [this](const QString &message) {
        // The rejected text stays in the box while the message is shown.
        messages_.beep();
        messages_.message(message);
        txtNumfigs->setText(QStringLiteral("1"));
        txtNumfigs->setFocus();
    };
    const QString positive = QStringLiteral("Number of figures must be positive number!");
    const QString text = txtNumfigs->text();
    if (!alldigits(text)) {
        reject(positive);
        return;
    }
    // At most three digits: the conversion cannot fail.
    const std::int16_t value = textToInt16(text.toStdString());
    if (value > kMaxFigures)
        reject(QStringLiteral("No more than ") + QString::fromStdString(integerToText(kMaxFigures)) +
               QStringLiteral(" figures"));
    else if (value <= 0)
        reject(positive);
    else
        vsNumFigs->setValue(value);
}

void MainWindow::txtRunTimeChange()
{
    const QString text = txtRunTime->text();
    if (!alldigits(text) || textToInt16(text.toStdString()) <= 0) {
        messages_.beep();
        messages_.message(QStringLiteral("Time must be positive number!"));
        txtRunTime->setText(QStringLiteral("5"));
        txtRunTime->setFocus();
    }
}

void MainWindow::vsNumFigsChange()
{
    // Whatever moved the scroll bar, a step, a drag or the count box, the
    // table follows it before the count box does.
    if (optGenMan->isChecked())
        table_.setRowCount(vsNumFigs->value());
    txtNumfigs->setText(QString::fromStdString(integerToText(vsNumFigs->value())));
}

void MainWindow::optGenManClick()
{
    table_.buildrows(count());
}

void MainWindow::optGenAutClick()
{
    const std::int16_t figures = count();
    table_.droprows(figures < table_.rowsloaded() ? table_.rowsloaded() : figures);
}

std::int16_t MainWindow::count() const
{
    return readBox(*txtNumfigs, 1, 1, kMaxFigures);
}

void MainWindow::checkmanual()
{
    checkManualRows(table_, count(), surface_->canvas(), messages_);
}

void MainWindow::showrows(std::int16_t &count)
{
    table_.showrows(count);
}

void MainWindow::hiderows(std::int16_t &count)
{
    table_.hiderows(count);
}

} // namespace dedurovaz
