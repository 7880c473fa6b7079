#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <QObject>

#include "platform/runtime/background_work.h"

namespace dedurovaz {

// How long the user-interface thread waits for a read before it goes back
// to its events and takes the answer when it comes: a file or directory
// that answers at all answers well within it, so for those a read behaves
// as if it were made in place, and a stalled one costs the window three
// frames.
inline constexpr std::chrono::milliseconds kReplyGrace{50};

// Reads for a receiver on the user-interface thread through background
// work. run() waits up to a grace period for the read; a result that came
// in time is returned, otherwise it is handed to `later` on the receiver's
// thread through the event loop when it comes. Nothing is handed on after
// the replies object is destroyed, so its owner may go while a read is
// still blocked; the read then ends on its own thread, or never.
class BackgroundReplies {
public:
    explicit BackgroundReplies(QObject &receiver) : box_(std::make_shared<Box>(&receiver)) {}
    ~BackgroundReplies()
    {
        const std::lock_guard lock(box_->mutex);
        box_->receiver = nullptr;
    }
    BackgroundReplies(const BackgroundReplies &) = delete;
    BackgroundReplies &operator=(const BackgroundReplies &) = delete;

    // `read` runs on the background work and must not throw.
    template <typename Result>
    std::optional<Result> run(BackgroundWork &work, std::function<Result()> read, std::chrono::milliseconds grace,
                              std::function<void(Result)> later)
    {
        struct Call {
            bool waited = true; // the caller is still waiting
            std::optional<Result> result;
        };
        auto call = std::make_shared<Call>();
        work.start([box = box_, call, read = std::move(read), later = std::move(later)]() mutable {
            Result result = read();
            const std::lock_guard lock(box->mutex);
            if (call->waited) {
                call->result = std::move(result);
                box->answered.notify_all();
                return;
            }
            // Posted while the lock keeps the receiver alive; Qt drops the
            // event if the receiver goes before the event loop gets to it.
            if (box->receiver != nullptr) {
                auto shared = std::make_shared<Result>(std::move(result));
                QMetaObject::invokeMethod(
                    box->receiver, [later = std::move(later), shared] { later(std::move(*shared)); },
                    Qt::QueuedConnection);
            }
        });
        std::unique_lock lock(box_->mutex);
        box_->answered.wait_for(lock, grace, [&call] { return call->result.has_value(); });
        call->waited = false;
        return std::move(call->result);
    }

private:
    struct Box {
        explicit Box(QObject *owner) : receiver(owner) {}
        std::mutex mutex;
        std::condition_variable answered;
        QObject *receiver;
    };
    std::shared_ptr<Box> box_;
};

} // namespace dedurovaz
