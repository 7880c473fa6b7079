#pragma once

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QScrollBar;
class QWidget;

namespace dedurovaz {

class MessageService;
struct Correction;

// The entry of the figure count and the run time: the labels "Number of
// &figures" and "&Runtime (secs)", the count box txtNumfigs with its scroll
// bar vsNumFigs, and the run-time box txtRunTime, created on the given
// parent at their places. Every change of a box is checked at once by the
// entry rules (engine/entry_rules.h): a text that is not a whole number in
// range (1 to 30 figures, at least 1 second) is answered with a beep, the
// rule's message and its default ("1", "5"), and the focus goes back to the
// box. The count box and the scroll bar follow each other, so both always
// show the same count.
class CountEntry {
public:
    CountEntry(QWidget &parent, MessageService &messages);
    CountEntry(const CountEntry &) = delete;
    CountEntry &operator=(const CountEntry &) = delete;

    // Called with the scroll bar's new value whenever it changes, before the
    // count box follows it: the manual table steps its rows here.
    void setScrollFollower(std::function<void(int)> follower) { scrollFollower_ = std::move(follower); }

    // The count and the run time as the boxes hold them; a box that somehow
    // does not hold a valid number reads as its default.
    std::int16_t count() const;
    std::int16_t runTime() const;

    // The load of the window limits the scroll bar to 30.
    void limitScrollBar();

    QLabel &lblNumFigs() const { return *lblNumFigs_; }
    QLineEdit &txtNumfigs() const { return *txtNumfigs_; }
    QScrollBar &vsNumFigs() const { return *vsNumFigs_; }
    QLabel &lblRunTime() const { return *lblRunTime_; }
    QLineEdit &txtRunTime() const { return *txtRunTime_; }

private:
    void txtNumfigsChange();
    void txtRunTimeChange();
    void vsNumFigsChange();
    // Beep, message, default, focus: how a box answers a rejected text.
    void reject(QLineEdit &box, const Correction &correction);

    MessageService &messages_;
    QLabel *lblNumFigs_;
    QLineEdit *txtNumfigs_;
    QScrollBar *vsNumFigs_;
    QLabel *lblRunTime_;
    QLineEdit *txtRunTime_;
    std::function<void(int)> scrollFollower_;
};

} // namespace dedurovaz
