#pragma once

#include <memory>
#include <vector>

#include "app/count_entry.h"
#include "engine/figure_set.h"
#include "platform/widgets/caption_button.h"

class QGroupBox;
class QRadioButton;
class QWidget;

namespace dedurovaz {

class MessageService;

// The settings panel: the frames "Generation method", "Rotation",
// "Movement" and "Dilate/Shrink", each with its two option buttons
// (Automatic, and Yes three times, chosen at the start), the count and
// run-time entry, and the window's three buttons "&Click to start",
// "&Bye bye!" and "I'm &Bored now", the last two hidden. Created on the
// given window at their places in the layout, shown. The arrow keys move
// the choice within a frame, and Tab stops at a frame's chosen option only.
// The panel reads a run's settings from what is chosen; the window drives
// the buttons.
class SettingsPanel {
public:
    SettingsPanel(QWidget &window, MessageService &messages);
    SettingsPanel(const SettingsPanel &) = delete;
    SettingsPanel &operator=(const SettingsPanel &) = delete;
    ~SettingsPanel();

    // The controls a run hides and the panel's return shows, in the order
    // they are shown, the start button last.
    std::vector<QWidget *> controls() const;

    // The settings of a run as the panel shows them.
    RunSettings readSettings() const;

    CountEntry &entry() const { return *entry_; }
    QRadioButton &optGenAut() const { return *optGenAut_; }
    QRadioButton &optGenMan() const { return *optGenMan_; }
    QRadioButton &optRotYes() const { return *optRotYes_; }
    QRadioButton &optRotNo() const { return *optRotNo_; }
    QRadioButton &optMovYes() const { return *optMovYes_; }
    QRadioButton &optMovNo() const { return *optMovNo_; }
    QRadioButton &optDilYes() const { return *optDilYes_; }
    QRadioButton &optDilNo() const { return *optDilNo_; }
    CaptionButton &cmdStart() const { return *cmdStart_; }
    CaptionButton &cmdBye() const { return *cmdBye_; }
    CaptionButton &cmdBored() const { return *cmdBored_; }

private:
    QGroupBox *frGeneration_;
    QRadioButton *optGenAut_;
    QRadioButton *optGenMan_;
    QGroupBox *frRotation_;
    QRadioButton *optRotYes_;
    QRadioButton *optRotNo_;
    QGroupBox *frMovement_;
    QRadioButton *optMovYes_;
    QRadioButton *optMovNo_;
    QGroupBox *frDilate_;
    QRadioButton *optDilYes_;
    QRadioButton *optDilNo_;
    // lblNumFigs, txtNumfigs, vsNumFigs, lblRunTime and txtRunTime.
    std::unique_ptr<CountEntry> entry_;
    CaptionButton *cmdStart_;
    CaptionButton *cmdBye_;
    CaptionButton *cmdBored_;
};

} // namespace dedurovaz
