#include "app/main_window.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

#include "app/panel_fonts.h"
#include "app/window_run_host.h"
#include "engine/entry_rules.h"
#include "engine/run.h"
#include "platform/runtime/random_source.h"
#include "platform/ui/message_service.h"
#include "platform/ui/number_text.h"

namespace dedurovaz {

namespace {

// How long the load waits for the window system to let the bare surface be
// painted before it goes on regardless.
constexpr int kFirstPaintWait = 500;

QColor qColor(Colour colour) { return QColor(redOf(colour), greenOf(colour), blueOf(colour)); }

// The red buttons set their text colour along with their background: a
// dark desktop theme's light button text would hardly show on the pink.
const QString kRedButtonStyle = QStringLiteral(
    "QPushButton { background-color: rgb(255, 128, 128); color: black; border: 2px outset rgb(255, 176, 176); }"
    "QPushButton:pressed { border-style: inset; }"
    "QPushButton:focus { border-color: rgb(96, 32, 32); }");

// The panel's controls keep the toolkit's own colours; the labels and
// frames are filled so that they stand out from the surface as boxes.
template <typename T>
T *filled(T *widget)
{
    widget->setAutoFillBackground(true);
    return widget;
}

// The lists are a list view inside a widget of their own that hands the
// focus on to the view. Both must move in the focus chain together, or Tab
// stops at the outer widget where it was made and is sent back from the
// view to wherever the view was put: the outer widget is given a focus
// policy of its own, so that the chain moves it with the view inside.
QWidget *compound(QWidget *control)
{
    if (control->focusProxy() != nullptr)
        control->setFocusPolicy(control->focusProxy()->focusPolicy());
    return control;
}

// A frame's option buttons as one stop of the keyboard: Tab stops at the
// chosen option only, the others can still be clicked, and every arrow key
// moves the choice, Right and Down to the next option and Left and Up to
// the one before, round the frame.
class OptionFrameKeys : public QObject {
public:
    OptionFrameKeys(std::initializer_list<QRadioButton *> options, QObject *parent)
        : QObject(parent), options_(options)
    {
        for (QRadioButton *option : options_) {
            option->installEventFilter(this);
            tabToChosen(option, option->isChecked());
            connect(option, &QRadioButton::toggled, this, [option](bool chosen) { tabToChosen(option, chosen); });
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        int step = 0;
        if (key->key() == Qt::Key_Right || key->key() == Qt::Key_Down)
            step = 1;
        else if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Up)
            step = -1;
        const auto found = std::find(options_.begin(), options_.end(), watched);
        if (step == 0 || key->modifiers() != Qt::NoModifier || found == options_.end())
            return false;
        const auto size = static_cast<std::ptrdiff_t>(options_.size());
        const std::ptrdiff_t index = ((found - options_.begin()) + step + size) % size;
        QRadioButton *next = options_[static_cast<std::size_t>(index)];
        // A click, so that the option's handlers run as for the mouse.
        next->click();
        next->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    static void tabToChosen(QRadioButton *option, bool chosen)
    {
        option->setFocusPolicy(chosen ? Qt::StrongFocus : Qt::ClickFocus);
    }

    std::vector<QRadioButton *> options_;
};

} // namespace

const QString &MainWindow::title()
{
    static const QString text = QStringLiteral("Make moving, rotating, dilating/shrinking regular polygons");
    return text;
}

MainWindow::MainWindow(MessageService &messages, TimeServices time, QWidget *parent)
    : QWidget(parent), messages_(messages), time_(time)
{
    setWindowTitle(QStringLiteral("Dedurovaz"));
    setFont(windowFont());
    surface_->setObjectName(QStringLiteral("surface"));
    surface_->setBackColor(qColor(kBackColor));
    surface_->setForeColor(qColor(kForeColor));
    // Its description says what the surface shows: the title line here,
    // the figures while a run goes on and after it.
    surface_->setAccessibleName(QStringLiteral("Drawing"));
    surface_->installEventFilter(this);

    // The client area the layout was made for; the load maximises the window.
    resize(737, 479);
    surface_->setGeometry(rect());
}

void MainWindow::buildControls()
{
    entry_ = std::make_unique<CountEntry>(*this, messages_);
    table_ = std::make_unique<ManualTable>(*this);
    fileChooser_ = std::make_unique<FigureFileChooser>(
        *this, messages_, [this] { return int{entry_->count()}; },
        // Rows below the count always exist while the load button can be
        // seen; a row that does not has no boxes and is skipped.
        [this](int row) { return table_->rowBoxes(row); });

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
    cmdStart = new CaptionButton(QStringLiteral("&Click to start"), this);
    cmdBye = new CaptionButton(QStringLiteral("&Bye bye!"), this);
    cmdBored = new CaptionButton(QStringLiteral("I'm &Bored now"), this);

    placeControls();
    setFocusOrder();
    nameControls();

    // Ctrl+Q, or whatever the desktop uses to quit, does what the close box
    // does, wherever the focus is: during a run it ends the run first.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)))
        quitKeys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    auto *quit = new QShortcut(this);
    quit->setKeys(quitKeys);
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, &QWidget::close);

    connect(cmdStart, &QPushButton::clicked, this, &MainWindow::cmdStartClick);
    connect(cmdBye, &QPushButton::clicked, this, &MainWindow::cmdByeClick);
    connect(cmdBored, &QPushButton::clicked, this, &MainWindow::cmdBoredClick);
    connect(&table_->cmdFileIO(), &QPushButton::clicked, this, [this] { fileChooser_->cmdFileIOClick(); });
    table_->setListHider([this] { fileChooser_->hideLists(); });
    entry_->setScrollFollower([this](int count) {
        if (optGenMan->isChecked())
            table_->setRowCount(count);
    });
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

    // Made after the window was shown, the panel's controls show only when
    // told to.
    for (QWidget *control : settingsPanel())
        control->show();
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
    place(cmdStart, "cmdStart", 32, 400, 105, 33);
    place(cmdBye, "cmdBye", 32, 440, 105, 33);
    place(cmdBored, "cmdBored", 0, 0, 81, 49);

    for (QRadioButton *option : {optGenAut, optGenMan, optRotYes, optRotNo, optMovYes, optMovNo, optDilYes, optDilNo})
        option->setFont(captionFont());
    optGenAut->setChecked(true);
    optRotYes->setChecked(true);
    optMovYes->setChecked(true);
    optDilYes->setChecked(true);
    new OptionFrameKeys({optGenAut, optGenMan}, frGeneration);
    new OptionFrameKeys({optRotYes, optRotNo}, frRotation);
    new OptionFrameKeys({optMovYes, optMovNo}, frMovement);
    new OptionFrameKeys({optDilYes, optDilNo}, frDilate);

    cmdStart->setFont(captionFont());
    cmdBye->setFont(captionFont());
    cmdBored->setFont(narrowButtonFont());
    cmdStart->setStyleSheet(kRedButtonStyle);
    cmdBye->setStyleSheet(kRedButtonStyle);

    cmdBye->hide();
    cmdBored->hide();
}

void MainWindow::nameControls()
{
    // The count box is named by its label; its scroll bar steps the same
    // count and says so.
    entry_->vsNumFigs().setAccessibleName(QStringLiteral("Number of figures, step by one"));
    entry_->vsNumFigs().setAccessibleDescription(QStringLiteral("Adds or removes one figure"));
    // Each list is a list view inside a widget of its own; the view takes
    // the focus and is what a screen reader announces.
    const struct {
        QWidget *list;
        const char *name;
        const char *chooser;
        const char *description;
    } lists[] = {
        {fileChooser_->dirDir(), "Folders", "Folder chooser", "Double-click a folder to open it"},
        {fileChooser_->fFiles(), "Files", "File chooser", "Double-click a figure file to load it into the table"},
    };
    for (const auto &list : lists) {
        list.list->setAccessibleName(QString::fromLatin1(list.chooser));
        QWidget *view = list.list->focusProxy() != nullptr ? list.list->focusProxy() : list.list;
        if (view != list.list)
            view->setAccessibleName(QString::fromLatin1(list.name));
        view->setAccessibleDescription(QString::fromLatin1(list.description));
    }
}

std::vector<QWidget *> MainWindow::focusOrder() const
{
    // Frames and labels take no focus; a label's access key goes to its
    // buddy instead. The rows of the table follow each other, row by row.
    std::vector<QWidget *> order = {optGenMan, optGenAut, optRotNo, optRotYes, optMovNo, optMovYes,
                                    optDilNo,  optDilYes, &entry_->txtNumfigs(), &entry_->txtRunTime(), cmdBye};
    for (int row = 0; table_->txtPts().isLoaded(row); ++row)
        for (const Column column : kColumns)
            order.push_back(table_->rowBoxes(row)[column]);
    const std::initializer_list<QWidget *> last = {cmdStart, fileChooser_->fFiles(), &table_->cmdFileIO(),
                                                   fileChooser_->dirDir(), &entry_->vsNumFigs(), cmdBored};
    order.insert(order.end(), last);
    return order;
}

void MainWindow::setFocusOrder()
{
    QWidget *previous = nullptr;
    for (QWidget *control : focusOrder()) {
        if (previous != nullptr)
            QWidget::setTabOrder(previous, compound(control));
        previous = control;
    }
}

bool MainWindow::focusNextPrevChild(bool next)
{
    // Tab follows focusOrder() itself rather than the toolkit's focus chain:
    // the chain keeps the parts of a list that take no focus where the list
    // was made, and going backwards through them would land on the list out
    // of turn.
    const std::vector<QWidget *> order = focusOrder();
    const int size = static_cast<int>(order.size());
    const QWidget *focused = focusWidget();
    const auto found = std::find_if(order.begin(), order.end(), [focused](const QWidget *control) {
        return focused != nullptr && (control == focused || control->isAncestorOf(focused));
    });
    // From outside the order, Tab goes to its first control and Shift+Tab to
    // its last.
    const int current = found != order.end() ? static_cast<int>(found - order.begin()) : (next ? size - 1 : 0);
    for (int step = 1; step <= size; ++step) {
        QWidget *candidate = order[static_cast<std::size_t>((current + (next ? step : size - step)) % size)];
        if (takesTabFocus(*candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

bool MainWindow::takesTabFocus(const QWidget &control) const
{
    const QWidget *target = &control;
    while (target->focusProxy() != nullptr)
        target = target->focusProxy();
    return control.isVisibleTo(this) && control.isEnabled() && (target->focusPolicy() & Qt::TabFocus) != 0;
}

void MainWindow::load()
{
    // Without a window manager a request to maximise does nothing, so the
    // window is first given the screen's available area; a window manager
    // then maximises it as usual.
    if (const QScreen *screen = this->screen())
        setGeometry(screen->availableGeometry());
    showMaximized();
    // The first frame shows the bare surface: it needs no font, and finding
    // and loading fonts is most of the start-up. The title line and the
    // controls follow at once.
    if (!firstPaintDone_) {
        QEventLoop untilPainted;
        firstPaint_ = &untilPainted;
        QTimer::singleShot(kFirstPaintWait, &untilPainted, &QEventLoop::quit);
        untilPainted.exec();
        firstPaint_ = nullptr;
    }
    surface_->print(title());
    surface_->setAccessibleDescription(title());
    buildControls();
    if (focusWidget() == nullptr)
        focusNextPrevChild(true);
    entry_->limitScrollBar();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == surface_ && event->type() == QEvent::Paint && !firstPaintDone_) {
        firstPaintDone_ = true;
        if (firstPaint_ != nullptr)
            firstPaint_->quit();
    }
    return QWidget::eventFilter(watched, event);
}

std::vector<QWidget *> MainWindow::settingsPanel() const
{
    return {frGeneration,         frMovement,           frRotation,           frDilate,
            &entry_->lblNumFigs(), &entry_->lblRunTime(), &entry_->txtNumfigs(), &entry_->txtRunTime(),
            &entry_->vsNumFigs(),  cmdStart};
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The running loop still uses the window and its surface, so nothing
    // is destroyed here: a run sees the flag at its next frame and unwinds,
    // a run about to start does not start, and the program ends once the
    // click handler has returned.
    closed_ = true;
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
    const std::vector<QWidget *> panel = settingsPanel();
    if (!clicks) {
        if (optGenMan->isChecked())
            checkmanual();
        if (closed_) {
            QCoreApplication::quit();
            return;
        }
        // The start button goes first, the rest in the panel's order.
        cmdStart->hide();
        for (QWidget *control : panel)
            control->hide();
        const std::int16_t runTime = entry_->runTime();
        animate(runTime);
        if (closed_) {
            QCoreApplication::quit();
            return;
        }
    } else {
        surface_->cls();
        surface_->print(title());
        surface_->setAccessibleDescription(title());
        for (QWidget *control : panel)
            control->show();
        cmdStart->setText(QStringLiteral("&Click to start"));
        if (optGenMan->isChecked())
            table_->showrows(entry_->count());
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

void MainWindow::animate(const std::int16_t &runTime)
{
    RunRequest request;
    request.settings = readSettings();
    if (request.settings.manual)
        request.rows = manualFigures(table_->rowTexts(request.settings.figs));

    SeededRandom random;
    const RunServices services{time_.clock, time_.steadyClock, random, surface_->canvas()};
    WindowRunHost host({*surface_, *table_, *cmdStart, *cmdBye, *cmdBored}, time_, bored, closed_);
    request.runTime = runTime;
    const RunResult result = dedurovaz::animate(request, services, host);
    framesOfLastRun_ = result.frames;
    if (result.outcome != RunOutcome::SurfaceGone)
        host.endRun();
}

RunSettings MainWindow::readSettings() const
{
    RunSettings settings;
    settings.manual = optGenMan->isChecked();
    settings.rotationStep = optRotYes->isChecked() ? kRotationStep : std::int16_t{0};
    settings.movement = optMovYes->isChecked();
    settings.dilate = optDilYes->isChecked();
    settings.figs = entry_->count();
    return settings;
}

void MainWindow::optGenManClick()
{
    table_->buildrows(entry_->count());
}

void MainWindow::optGenAutClick()
{
    const std::int16_t figures = entry_->count();
    table_->droprows(figures < table_->rowsloaded() ? table_->rowsloaded() : figures);
}

void MainWindow::checkmanual()
{
    // Each message is shown before its default goes into the box, one after
    // the other in the order of the table. Once the window has been closed
    // (a signal closes a message box and the window alike) the defaults go
    // in without further messages.
    std::vector<FigureTexts> rows = table_->rowTexts(entry_->count());
    for (const Correction &correction : checkManualRows(rows, surface_->canvas())) {
        if (!closed_)
            messages_.message(QString::fromStdString(correction.message));
        table_->setEntry(correction.row, correction.column, QString::fromStdString(correction.text));
    }
}

} // namespace dedurovaz
