#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include "platform/runtime/background_work.h"

namespace dedurovaz {

// Background work done at once, on the calling thread: a file system that
// answers before the window waits for it.
class ImmediateWork final : public BackgroundWork {
public:
    void start(std::function<void()> work) override { work(); }
};

// Background work that holds what it is given until the test lets it run:
// a file system that has not answered yet.
class HeldWork final : public BackgroundWork {
public:
    void start(std::function<void()> work) override { held.push_back(std::move(work)); }
    // Lets everything held answer, in order, and the answers arrive.
    void answerAll()
    {
        std::vector<std::function<void()>> works = std::move(held);
        held.clear();
        for (const std::function<void()> &work : works)
            work();
        QCoreApplication::processEvents();
    }
    std::vector<std::function<void()>> held;
};

} // namespace dedurovaz
