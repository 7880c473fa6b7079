#pragma once

#include <array>
#include <cstdint>
#include <string>

// One figure's row of four: number of points, centre X, centre Y, radius, in
// the order a figure file holds them, the manual table shows them and a
// Manual run reads them. The same row serves as numbers (a record of a
// figure file, a figure of a Manual run), as texts (what the table's boxes
// hold) and as the boxes themselves.
namespace dedurovaz {

enum class Column { Points, X, Y, Radius };

// The columns in their order, for whatever goes through a row field by
// field.
constexpr std::array<Column, 4> kColumns{Column::Points, Column::X, Column::Y, Column::Radius};

template <typename T>
struct FigureRow {
    T points{};
    T x{};
    T y{};
    T radius{};

    T &operator[](Column column)
    {
        switch (column) {
        case Column::Points:
            return points;
        case Column::X:
            return x;
        case Column::Y:
            return y;
        case Column::Radius:
            break;
        }
        return radius;
    }
    const T &operator[](Column column) const { return const_cast<FigureRow &>(*this)[column]; }

    // The row with every field passed through `convert`, column by column.
    template <typename Convert>
    auto map(Convert convert) const -> FigureRow<decltype(convert(points))>
    {
        return {convert(points), convert(x), convert(y), convert(radius)};
    }

    bool operator==(const FigureRow &) const = default;
};

// A row as numbers and as the texts of the table's boxes.
using FigureNumbers = FigureRow<std::int16_t>;
using FigureTexts = FigureRow<std::string>;

} // namespace dedurovaz
