#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QWidget>

#include "platform/runtime/clock.h"
#include "platform/screen/surface_widget.h"

namespace dedurovaz {

class FigureFileChooser;
class FirstPaint;
class FocusRing;
class ManualTable;
class MessageService;
class Reader;
class SettingsPanel;

// The program's one window, "Dedurovaz": a drawing surface over the whole
// client area with the settings panel and the manual table placed on it,
// and the run cycle that the start button drives. A click on the start
// button runs a whole animation inside its handler and the next one brings
// the settings panel back. Every control carries its name in the layout as
// its object name; the controls are made by load(), after the window's
// first frame. Closing the window during a run ends the run at the next
// frame and then the program; Ctrl+Q closes it as the close box does. Tab
// and Shift+Tab go round the focus order of the layout, whatever is shown.
// Messages go through the given service, a run's time through the given
// clocks and figure files and folders through the given reader, so that
// tests can drive all three.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    MainWindow(MessageService &messages, TimeServices time, std::shared_ptr<Reader> reader,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // The load of the window: maximised and shown, then, once the bare
    // surface has been painted, the title line printed, the controls made
    // and the scroll bar limited to 30.
    void load();

    // Frames shown by the last run, for measuring the pacing.
    long framesOfLastRun() const { return framesOfLastRun_; }

    static const QString &title();

    // The settings panel: the controls a run hides and the panel's return
    // shows, in the order they are shown, the start button last.
    std::vector<QWidget *> settingsPanel() const;

    // The manual table as it stands, for reading its rows.
    const ManualTable &manualTable() const { return *table_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Maximised on the screen's available area, or, while there is no
    // active monitor, at the layout's size until a screen comes.
    void placeOnScreen();
    void screenChanged();
    // Holds the window to the surface's bound at the screen's ratio.
    void boundSize();

    // Makes the settings panel, the manual table and the file chooser, and
    // connects their handlers, after the window's first frame.
    void buildControls();

    void cmdStartClick();
    void cmdByeClick();
    void cmdBoredClick();
    void optGenManClick();
    void optGenAutClick();

    void animate(const std::int16_t &runTime);
    void checkmanual();

    MessageService &messages_;
    TimeServices time_;
    std::shared_ptr<Reader> reader_;

    // Declared in stacking order: the surface lowest, the controls above it.
    SurfaceWidget *surface_ = new SurfaceWidget(this);
    FirstPaint *firstPaint_;
    std::unique_ptr<SettingsPanel> panel_;
    // The headings, the rows (lblFigI, txtPts, txtX, txtY, txtRad) and
    // cmdFileIO.
    std::unique_ptr<ManualTable> table_;
    // dirDir and fFiles, and the loading of a figure file into the rows.
    std::unique_ptr<FigureFileChooser> fileChooser_;
    std::unique_ptr<FocusRing> focusRing_;

    bool bored = false;
    // Only the parity of the start button's clicks matters: false while the
    // next click starts a run.
    bool clicks = false;
    // Set by the close box, Ctrl+Q or a signal; the program ends as soon as
    // the handler that is running returns.
    bool closed_ = false;
    long framesOfLastRun_ = 0;
    // False while the window waits for a screen with room on it.
    bool onScreen_ = false;
};

} // namespace dedurovaz
