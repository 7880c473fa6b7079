#pragma once

#include <functional>

#include <QMetaObject>
#include <QPointer>

#include "platform/runtime/figure_row.h"
#include "platform/ui/file_lists.h"

class QLineEdit;
class QWidget;

namespace dedurovaz {

class MessageService;

// The manual table's way to a figure file: the directory list dirDir and the
// file list fFiles ("*.txt;*.dat"), created hidden on the given parent at
// their places in the window, and the three handlers behind them. The load
// button shows both lists in the start directory, the file list follows the
// directory list, and a double click on a file writes its records into the
// table's rows 0, 1, ... as decimal text, at most count of them. A failed load
// shows one message and leaves everything else as it was: the rows of the
// whole records read before the fault keep their new values, the lists stay
// shown. Nothing here checks the values; the manual check does that before a
// run.
//
// The chooser needs two things of the window: the count (the count box's
// value) and, for each row below the count, that row's four boxes. Each box
// keeps only as many characters of a value as its maximum length allows. The
// lists belong to the parent; the chooser only points at them and must not
// outlive them in use.
class FigureFileChooser {
public:
    using CountSource = std::function<int()>;
    // A row's four boxes; a null box is skipped.
    using RowSource = std::function<FigureRow<QLineEdit *>(int row)>;

    FigureFileChooser(QWidget &parent, MessageService &messages, CountSource count, RowSource rows);
    ~FigureFileChooser();
    FigureFileChooser(const FigureFileChooser &) = delete;
    FigureFileChooser &operator=(const FigureFileChooser &) = delete;

    // The Click of the load button: shows the lists in the start directory,
    // wherever the user had gone before.
    void cmdFileIOClick();
    // The Change of the directory list: the file list lists its directory.
    void dirDirChange();
    // The DblClick of the file list: loads the selected file into the rows.
    void fFilesDblClick();

    // Hides the file list, then the directory list, as the table does when it
    // goes away.
    void hideLists();

    DirectoryList *dirDir() const { return dirDir_; }
    FileList *fFiles() const { return fFiles_; }

private:
    void writeRow(int row, const FigureNumbers &record) const;

    MessageService &messages_;
    CountSource count_;
    RowSource rows_;
    QPointer<DirectoryList> dirDir_;
    QPointer<FileList> fFiles_;
    QMetaObject::Connection dirDirChanged_;
    QMetaObject::Connection fFilesDoubleClicked_;
};

} // namespace dedurovaz
