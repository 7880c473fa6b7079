#include "app/main_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <utility>

#include "app/figure_file_chooser.h"
#include "app/first_paint.h"
#include "app/focus_ring.h"
#include "app/layout.h"
#include "app/manual_table.h"
#include "app/panel_fonts.h"
#include "app/settings_panel.h"
#include "app/window_run_host.h"
#include "engine/entry_rules.h"
#include "engine/run.h"
#include "platform/runtime/random_source.h"
#include "platform/screen/frame_answer.h"
#include "platform/widgets/hidden_controls.h"
#include "platform/widgets/message_service.h"
#include "platform/draw/surface_image.h"

namespace dedurovaz {

namespace {

// How long the load waits for the window system to let the bare surface be
// painted before it goes on regardless.
constexpr int kFirstPaintWait = 500;

QColor qColor(Colour colour) { return QColor(redOf(colour), greenOf(colour), blueOf(colour)); }

} // namespace

const QString &MainWindow::title()
{
    static const QString text = QStringLiteral("Make moving, rotating, dilating/shrinking regular polygons");
    return text;
}

MainWindow::MainWindow(MessageService &messages, TimeServices time, std::shared_ptr<Reader> reader, QWidget *parent)
    : QWidget(parent), messages_(messages), time_(time), reader_(std::move(reader)),
      firstPaint_(new FirstPaint(*surface_))
{
    setWindowTitle(QStringLiteral("Dedurovaz"));
    setFont(windowFont());
    surface_->setObjectName(QStringLiteral("surface"));
    surface_->setBackColor(qColor(kBackColor));
    surface_->setForeColor(qColor(kForeColor));
    // Its description says what the surface shows: the title line here,
    // the figures while a run goes on and after it.
    surface_->setAccessibleName(QStringLiteral("Drawing"));
    // Hidden controls take no input from anywhere: neither during a run
    // nor, like the table in Automatic, with the panel.
    new HiddenControls(*this);

    // The client area the layout was made for; the load maximises the window.
    boundSize();
    resize(kDesignWidth, kDesignHeight);
    surface_->setGeometry(rect());
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    panel_ = std::make_unique<SettingsPanel>(*this, messages_);
    CountEntry &entry = panel_->entry();
    table_ = std::make_unique<ManualTable>(*this);
    fileChooser_ = std::make_unique<FigureFileChooser>(
        *this, messages_, [&entry] { return int{entry.count()}; },
        // Rows below the count always exist while the load button can be
        // seen; a row that does not has no boxes and is skipped.
        [this](int row) { return table_->rowBoxes(row); }, reader_);
    focusRing_ = std::make_unique<FocusRing>(*this, *panel_, *table_, *fileChooser_);
    focusRing_->setChain();

    // Ctrl+Q, or whatever the desktop uses to quit, does what the close box
    // does, wherever the focus is: during a run it ends the run first.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)))
        quitKeys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    auto *quit = new QShortcut(this);
    quit->setKeys(quitKeys);
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, &QWidget::close);

    connect(&panel_->cmdStart(), &QPushButton::clicked, this, &MainWindow::cmdStartClick);
    connect(&panel_->cmdBye(), &QPushButton::clicked, this, &MainWindow::cmdByeClick);
    connect(&panel_->cmdBored(), &QPushButton::clicked, this, &MainWindow::cmdBoredClick);
    connect(&table_->cmdFileIO(), &QPushButton::clicked, this, [this] { fileChooser_->cmdFileIOClick(); });
    table_->setListHider([this] { fileChooser_->hideLists(); });
    entry.setScrollFollower([this](int count) {
        if (panel_->optGenMan().isChecked())
            table_->setRowCount(count);
    });
    // toggled(true) comes only when the choice changes to the option, so a
    // click on the option already chosen leaves the table alone.
    connect(&panel_->optGenMan(), &QRadioButton::toggled, this, [this](bool chosen) {
        if (chosen)
            optGenManClick();
    });
    connect(&panel_->optGenAut(), &QRadioButton::toggled, this, [this](bool chosen) {
        if (chosen)
            optGenAutClick();
    });
}

bool MainWindow::focusNextPrevChild(bool next)
{
    if (focusRing_ && focusRing_->step(next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

void MainWindow::load()
{
    placeOnScreen();
    // Asked for the keyboard: without a window manager nothing else gives
    // it to the window, and keys would do nothing until a first click.
    activateWindow();
    connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::boundSize);
    const auto followScreen = [this](QScreen *screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, &MainWindow::screenChanged);
    };
    for (QScreen *screen : QGuiApplication::screens())
        followScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, followScreen](QScreen *screen) {
        followScreen(screen);
        screenChanged();
    });
    // The first frame shows the bare surface: it needs no font, and finding
    // and loading fonts is most of the start-up. The title line and the
    // controls follow at once.
    firstPaint_->wait(kFirstPaintWait);
    surface_->print(title());
    surface_->setAccessibleDescription(title());
    buildControls();
    if (focusWidget() == nullptr)
        focusRing_->step(true);
    panel_->entry().limitScrollBar();
}

void MainWindow::placeOnScreen()
{
    // Without a window manager a request to maximise does nothing, so the
    // window is first given the screen's available area; a window manager
    // then maximises it as usual. With no active monitor that area is
    // empty, and a window of no size is never shown: the window keeps the
    // layout's size until a screen comes.
    // When a monitor comes back, Qt adds its screen while the one of no
    // size still stands in as the window's and as the primary one.
    QScreen *screen = this->screen();
    if (screen == nullptr || screen->availableGeometry().isEmpty())
        screen = QGuiApplication::primaryScreen();
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screen == nullptr || screen->availableGeometry().isEmpty()) {
        const auto found = std::find_if(screens.begin(), screens.end(),
                                        [](const QScreen *s) { return !s->availableGeometry().isEmpty(); });
        if (found != screens.end()) {
            screen = *found;
            setScreen(screen);
        }
    }
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    onScreen_ = !available.isEmpty();
    if (onScreen_)
        setGeometry(available);
    boundSize();
    showMaximized();
}

void MainWindow::screenChanged()
{
    if (!onScreen_)
        placeOnScreen();
}

void MainWindow::boundSize()
{
    // The window is bounded where its surface is: a larger one would only
    // hold more of the window system's memory for pixels that are never
    // drawn.
    const int most = largestLogicalSide(devicePixelRatioF());
    setMaximumSize(most, most);
}

std::vector<QWidget *> MainWindow::settingsPanel() const
{
    return panel_->controls();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The running loop still uses the window and its surface, so nothing
    // is destroyed here: a run sees the flag at its next frame and unwinds,
    // a run about to start does not start, and the program ends once the
    // click handler has returned. Qt hides the window once the close is
    // accepted.
    closed_ = true;
    awaitFrameAnswer(windowHandle());
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    // Without a window manager nothing holds a resize from outside to the
    // bound: the window goes back within it.
    const QSize bounded = event->size().boundedTo(maximumSize());
    if (bounded != event->size()) {
        resize(bounded);
        return;
    }
    surface_->setGeometry(QRect(QPoint(0, 0), event->size()));
    QWidget::resizeEvent(event);
}

void MainWindow::cmdStartClick()
{
    CaptionButton &cmdStart = panel_->cmdStart();
    panel_->cmdBye().hide();
    const std::vector<QWidget *> panel = settingsPanel();
    if (!clicks) {
        if (panel_->optGenMan().isChecked())
            checkmanual();
        if (closed_) {
            QCoreApplication::quit();
            return;
        }
        // The start button goes first, the rest in the panel's order.
        cmdStart.hide();
        for (QWidget *control : panel)
            control->hide();
        const std::int16_t runTime = panel_->entry().runTime();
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
        cmdStart.setText(QStringLiteral("&Click to start"));
        if (panel_->optGenMan().isChecked())
            table_->showrows(panel_->entry().count());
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
    request.settings = panel_->readSettings();
    if (request.settings.manual)
        request.rows = manualFigures(table_->rowTexts(request.settings.figs));

    SeededRandom random;
    const RunServices services{time_.clock, time_.steadyClock, random, surface_->canvas()};
    WindowRunHost host({*surface_, *table_, panel_->cmdStart(), panel_->cmdBye(), panel_->cmdBored()}, time_, bored,
                       closed_);
    request.runTime = runTime;
    const RunResult result = dedurovaz::animate(request, services, host);
    framesOfLastRun_ = result.frames;
    if (result.outcome != RunOutcome::SurfaceGone)
        host.endRun();
}

void MainWindow::optGenManClick()
{
    table_->buildrows(panel_->entry().count());
}

void MainWindow::optGenAutClick()
{
    const std::int16_t figures = panel_->entry().count();
    table_->droprows(figures < table_->rowsloaded() ? table_->rowsloaded() : figures);
}

void MainWindow::checkmanual()
{
    // Each message is shown before its default goes into the box, one after
    // the other in the order of the table. Once the window has been closed
    // (a signal closes a message box and the window alike) the defaults go
    // in without further messages.
    std::vector<FigureTexts> rows = table_->rowTexts(panel_->entry().count());
    for (const Correction &correction : checkManualRows(rows, surface_->canvas())) {
        if (!closed_)
            messages_.message(QString::fromStdString(correction.message));
        table_->setEntry(correction.row, correction.column, QString::fromStdString(correction.text));
    }
}

} // namespace dedurovaz
