#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/runtime/clock.h"

namespace dedurovaz {

// A test's time: a local clock, a steady clock and a sleeper over one time
// that only the test moves. Sleeping moves it on to the deadline at once.
// Each steady reading can also move it on by a fixed share of a second (the
// cost of a frame), counted without rounding, and the wall clock can be set
// forwards or back without the steady time moving. Actions scheduled at a
// steady time run, in order, when the time gets there: input arriving in
// the middle of a run, say.
class TestTime {
public:
    explicit TestTime(int startSecondOfDay = 10 * 3600, int startMillisecond = 0)
        : startSecondOfDay_(startSecondOfDay), startMillisecond_(startMillisecond) {}
    TestTime(const TestTime &) = delete;
    TestTime &operator=(const TestTime &) = delete;

    TimeServices services() { return {local_, steady_, sleeper_}; }
    Clock &local() { return local_; }
    SteadyClock &steady() { return steady_; }
    Sleeper &sleeper() { return sleeper_; }

    // From now on every steady reading moves the time on by 1 / readings of
    // a second.
    void advancePerReading(int readings)
    {
        base_ = now();
        readingsPerSecond_ = readings;
        readings_ = 0;
    }

    // The steady time since the start.
    SteadyTime now() const
    {
        if (readingsPerSecond_ == 0)
            return base_;
        return base_ + SteadyTime(readings_ * std::int64_t{1'000'000'000} / readingsPerSecond_);
    }
    // The latest steady reading, and its whole seconds since the start.
    SteadyTime lastReading() const { return lastReading_; }
    int elapsedSeconds() const
    {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(lastReading_).count());
    }

    void advanceTo(SteadyTime time)
    {
        if (time > now())
            base_ += time - now();
        runDueActions();
    }

    void at(SteadyTime time, std::function<void()> action) { actions_.emplace(time, std::move(action)); }

    // The wall clock jumps by the given amount; the steady time goes on.
    void shiftWallClock(std::chrono::seconds by) { wallShift_ += by; }

    int sleeps() const { return sleeps_; }

private:
    class Local final : public Clock {
    public:
        explicit Local(TestTime &time) : time_(time) {}
        LocalTime now() override
        {
            constexpr std::int64_t kDay = 24 * 3600 * 1000;
            const std::int64_t total =
                std::int64_t{time_.startSecondOfDay_} * 1000 + time_.startMillisecond_ + time_.wallShift_.count() +
                std::chrono::duration_cast<std::chrono::milliseconds>(time_.now()).count();
            const std::int64_t ms = (total % kDay + kDay) % kDay;
            return {static_cast<int>(ms / 3'600'000), static_cast<int>(ms / 60'000 % 60),
                    static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)};
        }

    private:
        TestTime &time_;
    };

    class Steady final : public SteadyClock {
    public:
        explicit Steady(TestTime &time) : time_(time) {}
        SteadyTime now() override
        {
            const SteadyTime reading = time_.now();
            time_.lastReading_ = reading;
            if (time_.readingsPerSecond_ != 0)
                ++time_.readings_;
            time_.runDueActions();
            return reading;
        }

    private:
        TestTime &time_;
    };

    class Sleep final : public Sleeper {
    public:
        explicit Sleep(TestTime &time) : time_(time) {}
        void sleepUntil(SteadyTime deadline) override
        {
            ++time_.sleeps_;
            time_.advanceTo(deadline);
        }

    private:
        TestTime &time_;
    };

    void runDueActions()
    {
        while (!actions_.empty() && actions_.begin()->first <= now()) {
            const auto action = std::move(actions_.begin()->second);
            actions_.erase(actions_.begin());
            action();
        }
    }

    int startSecondOfDay_;
    int startMillisecond_;
    SteadyTime base_{0};
    SteadyTime lastReading_{0};
    int readingsPerSecond_ = 0;
    std::int64_t readings_ = 0;
    std::chrono::milliseconds wallShift_{0};
    std::multimap<SteadyTime, std::function<void()>> actions_;
    int sleeps_ = 0;
    Local local_{*this};
    Steady steady_{*this};
    Sleep sleeper_{*this};
};

} // namespace dedurovaz
