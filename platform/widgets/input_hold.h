#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>

class QEvent;

namespace dedurovaz {

// Keeps user input waiting while the program is busy. While engaged, the
// mouse, wheel, key, touch, tablet, gesture and context-menu events that
// reach the program's windows are taken out of delivery and kept in arrival
// order; drags and input-method text are refused, wherever they go;
// everything else (painting, resizing, closing, timers) goes through as
// usual.
// release() then delivers the kept input, in order, to the windows that
// still exist. Unlike QEventLoop::ExcludeUserInputEvents this lets the
// close box through: on X11 that flag holds back the window manager's close
// request too. A held run of mouse moves keeps only its last one.
class InputHold : public QObject {
    Q_OBJECT

public:
    static constexpr int kContinuousLimit = 1024;
    static constexpr int kHeldLimit = 4096;
    static constexpr int kHeldCeiling = kHeldLimit + 1024;

    explicit InputHold(QObject *parent = nullptr);
    ~InputHold() override;

    void engage();
    void release();
    // Forgets the kept input without delivering it.
    void drop();

    bool engaged() const { return engaged_; }
    int heldCount() const { return static_cast<int>(held_.size()); }
    // The input events left out or refused since the hold was engaged.
    int droppedCount() const { return dropped_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    void disengage();

    bool engaged_ = false;
    std::vector<Held> held_;
    int dropped_ = 0;
};

} // namespace dedurovaz
