#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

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

// A surface of a given size that keeps every line asked of it, in order.
class RecordingCanvas : public Canvas {
public:
    struct Line {
        float x1, y1, x2, y2;
        Colour colour;
    };

    RecordingCanvas(double width, double height) : width_(width), height_(height) {}

    double scaleWidth() const override { return width_; }
    double scaleHeight() const override { return height_; }
    Colour backColor() const override { return back; }
    void clear() override { lines.clear(); }
    void line(float x1, float y1, float x2, float y2, Colour colour) override
    {
        lines.push_back({x1, y1, x2, y2, colour});
    }

    Colour back = rgb(0, 0, 0);
    std::vector<Line> lines;

private:
    double width_;
    double height_;
};

} // namespace dedurovaz
