#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/runtime/figure_row.h"
#include "platform/widgets/caption_button.h"
#include "platform/widgets/control_array.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace dedurovaz {

// The manual table: the headings "#pts", "X", "Y" and "Radius", one row per
// figure (the label "Fig N" and four boxes for points, centre X, centre Y and
// radius, row r describing figure r + 1, at top 64 + 30 r) and the load
// button 5 pixels under the last row. The table creates its controls hidden
// on the given parent, at their places; each control's object name is its
// name here (lblPts, txtX, cmdFileIO...), shared by a column's elements.
//
// It keeps one invariant. Taken down (the start, and Automatic chosen): row
// 0 alone exists, hidden, its boxes empty, and rowsloaded is 0. Built
// (Manual chosen): rows 0 to rowsloaded - 1 exist and no others. Every change
// of the rows goes through setRowCount, which removes rows from the end and
// adds empty ones below the last; rows that stay keep their texts. The table
// never addresses a row that does not exist and never creates one twice. New
// rows take their place in the focus order behind the row above them. Each
// box has an accessible name of its figure and column ("Figure 2 radius").
class ManualTable {
public:
    explicit ManualTable(QWidget &parent);
    ManualTable(const ManualTable &) = delete;
    ManualTable &operator=(const ManualTable &) = delete;

    // Builds the table for count rows and shows it with the load button.
    // Expects the table taken down.
    void buildrows(int count);

    // While the table is built: afterwards rows 0 to count - 1 exist, shown,
    // and the load button lies under the last of them. count is held to
    // 1..30.
    void setRowCount(int count);

    // Shows, or hides, the headings, the load button and rows 0 to count - 1
    // (only rows that exist); hiding also hides the figure file lists.
    // Neither changes a text, a place or rowsloaded.
    void showrows(const std::int16_t &count);
    void hiderows(const std::int16_t &count);

    // Takes the table down: hides it as hiderows(count) does, empties row
    // 0's boxes and destroys every other row.
    void droprows(const std::int16_t &count);

    std::int16_t rowsloaded() const { return rowsloaded_; }

    // The texts of rows 0 to count - 1, of those that exist.
    std::vector<FigureTexts> rowTexts(int count) const;
    // Writes one entry of an existing row.
    void setEntry(int row, Column column, const QString &text) const;
    // The four boxes of a row, or none (null pointers) for a row that does
    // not exist.
    FigureRow<QLineEdit *> rowBoxes(int row) const;

    // Hides the figure file chooser's lists whenever the table is hidden:
    // the file list, then the directory list.
    void setListHider(std::function<void()> hideLists) { hideLists_ = std::move(hideLists); }

    QLabel &lblPts() const { return *lblPts_; }
    QLabel &lblX() const { return *lblX_; }
    QLabel &lblY() const { return *lblY_; }
    QLabel &lblRadius() const { return *lblRadius_; }
    const ControlArray<QLabel> &lblFigI() const { return lblFigI_; }
    const ControlArray<QLineEdit> &txtPts() const { return txtPts_; }
    const ControlArray<QLineEdit> &txtX() const { return txtX_; }
    const ControlArray<QLineEdit> &txtY() const { return txtY_; }
    const ControlArray<QLineEdit> &txtRad() const { return txtRad_; }
    CaptionButton &cmdFileIO() const { return *cmdFileIO_; }

private:
    void createRow(int row);
    void nameRow(int row);
    void removeRow(int row);
    void setRowVisible(int row, bool visible);
    void placeLoadButton(int row);
    // The number of rows that exist, row 0 included.
    int existingRows() const { return lblFigI_.upperBound() + 1; }

    QLabel *lblPts_;
    QLabel *lblX_;
    QLabel *lblY_;
    QLabel *lblRadius_;
    ControlArray<QLabel> lblFigI_;
    ControlArray<QLineEdit> txtPts_;
    ControlArray<QLineEdit> txtX_;
    ControlArray<QLineEdit> txtY_;
    ControlArray<QLineEdit> txtRad_;
    CaptionButton *cmdFileIO_;
    // The box columns in the order of the row.
    const FigureRow<ControlArray<QLineEdit> *> columns_{&txtPts_, &txtX_, &txtY_, &txtRad_};

    std::int16_t rowsloaded_ = 0;
    std::function<void()> hideLists_;
};

} // namespace dedurovaz
