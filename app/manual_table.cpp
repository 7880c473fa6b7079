/*
 * Builds, resizes, hides and takes down the grid of entry boxes in which figures are described row
 * by row. Rows are added and removed at the end only, through createRow and removeRow, while
 * showrows and hiderows change visibility alone. The number of labels in lblFigI_ tells how many
 * rows exist, and the loops are bounded by it. Row 0 is made in the constructor and stays, because
 * later rows take their left edge and object name from it.
 */
#include "app/manual_table.h"

#include <algorithm>
#include <cassert>
#include <initializer_list>

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "app/entry_box.h"
#include "app/layout.h"
#include "app/panel_fonts.h"
#include "engine/entry_rules.h"
#include "platform/widgets/number_text.h"

namespace dedurovaz {

namespace {

QLabel *tableLabel(const QString &caption, const ControlPlace &place, Qt::Alignment alignment, QWidget &parent,
                   const QFont &font)
{
    auto *label = placed(new QLabel(caption, &parent), place);
    label->setAlignment(alignment);
    label->setFont(font);
    // Filled, so that the label stands out from the surface as a box.
    label->setAutoFillBackground(true);
    // Qt shows a child together with its parent unless the child was hidden by a call, so this
    // keeps the label out of sight until the table is built.
    label->hide();
    return label;
}

QLineEdit *tableBox(const ControlPlace &place, QWidget &parent, const QFont &font)
{
    QLineEdit *box = entryBox(place, parent);
    box->setFont(font);
    box->hide();
    return box;
}

CaptionButton *loadButton(QWidget &parent, const QFont &font)
{
    auto *button = placed(new CaptionButton(QStringLiteral("&Load from File"), &parent), layoutOf("cmdFileIO"));
    button->setFont(font);
    button->hide();
    return button;
}

// A loaded element keeps the array's name, so that it can be found as a
// member of its column.
template <typename T>
T &loadElement(ControlArray<T> &column, int row)
{
    T &element = column.load(row);
    element.setObjectName(column.at(0).objectName());
    return element;
}

} // namespace

ManualTable::ManualTable(QWidget &parent)
    : lblPts_(tableLabel(QStringLiteral("#pts"), layoutOf("lblPts"), Qt::AlignCenter, parent, tableFont())),
      lblX_(tableLabel(QStringLiteral("X"), layoutOf("lblX"), Qt::AlignCenter, parent, tableFont())),
      lblY_(tableLabel(QStringLiteral("Y"), layoutOf("lblY"), Qt::AlignCenter, parent, tableFont())),
      lblRadius_(tableLabel(QStringLiteral("Radius"), layoutOf("lblRadius"), Qt::AlignCenter, parent, tableFont())),
      lblFigI_(QStringLiteral("lblFigI"), *tableLabel(QStringLiteral("Fig 1"), layoutOf("lblFigI"),
                                                      Qt::AlignLeft | Qt::AlignVCenter, parent, rowLabelFont())),
      txtPts_(QStringLiteral("txtPts"), *tableBox(layoutOf("txtPts"), parent, tableFont())),
      txtX_(QStringLiteral("txtX"), *tableBox(layoutOf("txtX"), parent, tableFont())),
      txtY_(QStringLiteral("txtY"), *tableBox(layoutOf("txtY"), parent, tableFont())),
      txtRad_(QStringLiteral("txtRad"), *tableBox(layoutOf("txtRad"), parent, tableFont())),
      cmdFileIO_(loadButton(parent, narrowButtonFont()))
{
    nameRow(0);
}

// Row 0 is shown here by itself because setRowCount shows just the rows that it creates.
void ManualTable::buildrows(int count)
{
    assert(rowsloaded_ == 0 && "buildrows expects the table taken down");
    for (QLabel *heading : {lblPts_, lblX_, lblY_, lblRadius_})
        heading->show();
    setRowVisible(0, true);
    setRowCount(count);
    cmdFileIO_->show();
}

// At most one of the two loops runs, and each pass moves existingRows() one step towards the
// target. Going from 5 rows to 3 removes rows 4 and 3, going from 1 to 3 creates rows 1 and 2, and
// a count of 45 ends at 30. rowsloaded_ records the clamped number.
void ManualTable::setRowCount(int count)
{
    const int target = std::clamp<int>(count, kMinFigures, kMaxFigures);
    while (existingRows() > target)
        removeRow(existingRows() - 1);
    while (existingRows() < target)
        createRow(existingRows());
    placeLoadButton(target - 1);
    rowsloaded_ = static_cast<std::int16_t>(target);
}

void ManualTable::showrows(const std::int16_t &count)
{
    for (QWidget *control : std::initializer_list<QWidget *>{lblPts_, lblX_, lblY_, lblRadius_, cmdFileIO_})
        control->show();
    for (int row = 0; row < std::min<int>(count, existingRows()); ++row)
        setRowVisible(row, true);
}

void ManualTable::hiderows(const std::int16_t &count)
{
    for (QWidget *control : std::initializer_list<QWidget *>{lblPts_, lblX_, lblY_, lblRadius_, cmdFileIO_})
        control->hide();
    // Empty until setListHider() is called, and calling an empty std::function throws.
    if (hideLists_)
        hideLists_();
    for (int row = 0; row < std::min<int>(count, existingRows()); ++row)
        setRowVisible(row, false);
}

// Row 0 is emptied, not destroyed, so existingRows() ends at 1 while rowsloaded_ becomes 0, as the
// assertion in buildrows expects. Rows past count disappear too, because removeRow hides what it
// unloads.
void ManualTable::droprows(const std::int16_t &count)
{
    hiderows(count);
    for (const Column column : kColumns)
        columns_[column]->at(0).clear();
    while (existingRows() > 1)
        removeRow(existingRows() - 1);
    rowsloaded_ = 0;
}

// The result can be shorter than count. Stopping at the existing rows also keeps rowBoxes from
// returning null pointers, which the lambda would dereference.
std::vector<FigureTexts> ManualTable::rowTexts(int count) const
{
    std::vector<FigureTexts> rows;
    for (int row = 0; row < std::min(count, existingRows()); ++row)
        rows.push_back(rowBoxes(row).map([](const QLineEdit *box) { return box->text().toStdString(); }));
    return rows;
}

// The row is not checked here: it must be below existingRows().
void ManualTable::setEntry(int row, Column column, const QString &text) const
{
    columns_[column]->at(row).setText(text);
}

FigureRow<QLineEdit *> ManualTable::rowBoxes(int row) const
{
    if (row < 0 || row >= existingRows())
        return {};
    return columns_.map([row](ControlArray<QLineEdit> *column) { return &column->at(row); });
}

// Loading the label already raises existingRows() to row + 1, but the boxes follow one by one, so
// rowBoxes must not be asked for this row before the loop ends.
void ManualTable::createRow(int row)
{
    assert(row == existingRows() && "rows are created below the last one");
    // The left edge comes from row 0, the top from the row above: below an element 25 pixels high
    // at top 64, the next one goes to 64 + 25 + 5 = 94.
    const auto place = [row](QWidget &element, const QWidget &element0, const QWidget &above) {
        element.move(element0.x(), above.y() + above.height() + 5);
    };

    QLabel &label = loadElement(lblFigI_, row);
    label.setText(QStringLiteral("Fig ") + numberText(row + 1));
    place(label, lblFigI_.at(0), lblFigI_.at(row - 1));
    label.show();
    QWidget *previous = &txtRad_.at(row - 1);
    for (const Column each : kColumns) {
        ControlArray<QLineEdit> *column = columns_[each];
        // A copy of element 0 would take over whatever row 0 holds.
        QLineEdit &box = loadElement(*column, row);
        box.clear();
        place(box, column->at(0), column->at(row - 1));
        box.show();
        QWidget::setTabOrder(previous, &box);
        previous = &box;
    }
    nameRow(row);
}

void ManualTable::nameRow(int row)
{
    // A screen reader names a box by its row and its column, which a
    // sighted user reads from the row label and the heading.
    const QString figure = QStringLiteral("Figure ") + numberText(row + 1);
    txtPts_.at(row).setAccessibleName(figure + QStringLiteral(" points"));
    txtX_.at(row).setAccessibleName(figure + QStringLiteral(" centre X"));
    txtY_.at(row).setAccessibleName(figure + QStringLiteral(" centre Y"));
    txtRad_.at(row).setAccessibleName(figure + QStringLiteral(" radius"));
}

// Hiding comes first because setRowVisible reaches the elements through at(row), which needs them
// still loaded. Unloading the label lowers existingRows(), and that ends the loops in setRowCount
// and droprows.
void ManualTable::removeRow(int row)
{
    assert(row == existingRows() - 1 && row >= 1 && "only the last row, never row 0, is removed");
    setRowVisible(row, false);
    lblFigI_.unload(row);
    for (const Column column : kColumns)
        columns_[column]->unload(row);
}

void ManualTable::setRowVisible(int row, bool visible)
{
    lblFigI_.at(row).setVisible(visible);
    for (const Column column : kColumns)
        columns_[column]->at(row).setVisible(visible);
}

void ManualTable::placeLoadButton(int row)
{
    const QLineEdit &below = txtX_.at(row);
    cmdFileIO_->move(txtX_.at(0).x(), below.y() + below.height() + 5);
}

} // namespace dedurovaz
