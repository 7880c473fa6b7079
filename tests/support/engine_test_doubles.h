#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/run_host.h"
#include "platform/runtime/canvas.h"
#include "platform/runtime/random_source.h"

namespace dedurovaz {

// A random source that hands out a written list of draws, so a test can say
// which draw feeds which field. Past the list it repeats `after`, or, with
// none given, fails the test. It keeps the seeds it is given.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::vector<float> draws, std::optional<float> after = std::nullopt)
        : draws_(std::move(draws)), after_(after) {}

    void seed(std::uint64_t value) override { seeds.push_back(value); }

    float next() override
    {
        const std::size_t index = taken_++;
        if (index < draws_.size())
            return draws_[index];
        if (!after_) {
            ADD_FAILURE() << "draw " << taken_ << " taken, but only " << draws_.size() << " scripted";
            return 0.0F;
        }
        return *after_;
    }

    std::size_t taken() const { return taken_; }

    std::vector<std::uint64_t> seeds;

private:
    std::vector<float> draws_;
    std::optional<float> after_;
    std::size_t taken_ = 0;
};

// The surface every engine test draws on: a size a test may change at any
// moment, a background colour, and a record of what was asked of it. It
// keeps every line in order (or, told not to, only counts them, so a long
// run allocates nothing), counts its clears and the readings of its size
// and background, and calls a test's hook after such a reading or a clear,
// for a surface that changes under the code that reads it.
class FakeCanvas : public Canvas {
public:
    struct Line {
        float x1, y1, x2, y2;
        Colour colour;
    };

    explicit FakeCanvas(double width = 800, double height = 600) : width_(width), height_(height) {}

    double scaleWidth() const override
    {
        ++widthReads;
        const double width = width_;
        if (afterSizeRead)
            afterSizeRead();
        return width;
    }
    double scaleHeight() const override
    {
        ++heightReads;
        const double height = height_;
        if (afterSizeRead)
            afterSizeRead();
        return height;
    }
    Colour backColor() const override
    {
        ++backReads;
        const Colour colour = back;
        if (afterBackRead)
            afterBackRead();
        return colour;
    }
    void clear() override
    {
        ++clears;
        lines.clear();
        if (afterClear)
            afterClear();
    }
    void line(float x1, float y1, float x2, float y2, Colour colour) override
    {
        ++lineCount;
        if (keepLines)
            lines.push_back({x1, y1, x2, y2, colour});
    }

    void resize(double width, double height)
    {
        width_ = width;
        height_ = height;
    }

    // What the test sets.
    Colour back = rgb(0, 0, 0);
    bool keepLines = true;
    std::function<void()> afterSizeRead;
    std::function<void()> afterBackRead;
    std::function<void()> afterClear;

    // What the canvas saw: the lines since the last clear, and counts.
    std::vector<Line> lines;
    long lineCount = 0; // every line asked for, kept or not; a test may reset it
    int clears = 0;
    mutable int widthReads = 0;
    mutable int heightReads = 0;
    mutable int backReads = 0;

private:
    double width_;
    double height_;
};

// A run host that does nothing: no events, a stop flag that is never set,
// no stop button, frames shown nowhere. A test derives from it and records
// what it needs.
class NullRunHost : public RunHost {
public:
    void processEvents() override {}
    bool stopRequested() const override { return false; }
    void clearStopRequest() override {}
    void showStopButton() override {}
};

} // namespace dedurovaz
