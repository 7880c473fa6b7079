#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include "platform/runtime/background_work.h"
#include "platform/runtime/figure_row.h"
#include "platform/widgets/file_lists.h"

class QLineEdit;
class QWidget;

namespace dedurovaz {

class BackgroundReplies;
struct LoadResult;
class MessageService;
class Reader;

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
//
// Files and directories are read through the reader given, on the
// background work given (the program's detached threads unless a test gives
// its own), so that a stalled file system never holds up the window. A read
// that the reader refuses shows the refusal's message. A read that answers within
// a short grace behaves as if made in place; one that does not leaves the
// window to its events, and its rows and message follow when it answers. A
// load still waiting is abandoned (its answer, whenever it comes, is
// dropped) by the next double click, which starts the next load, and by the
// lists going away; the close box ends the program without waiting for it.
class FigureFileChooser {
public:
    using CountSource = std::function<int()>;
    // A row's four boxes; a null box is skipped.
    using RowSource = std::function<FigureRow<QLineEdit *>(int row)>;

    FigureFileChooser(QWidget &parent, MessageService &messages, CountSource count, RowSource rows,
                      std::shared_ptr<Reader> reader, BackgroundWork &work = detachedThreads());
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

    // True while a load is waiting for its file.
    bool loading() const { return loading_; }

private:
    void loaded(const LoadResult &result);
    void writeRow(int row, const FigureNumbers &record) const;

    MessageService &messages_;
    CountSource count_;
    RowSource rows_;
    QPointer<DirectoryList> dirDir_;
    QPointer<FileList> fFiles_;
    QMetaObject::Connection dirDirChanged_;
    QMetaObject::Connection fFilesDoubleClicked_;
    QMetaObject::Connection dirDirRefused_;
    QMetaObject::Connection fFilesRefused_;
    std::shared_ptr<Reader> reader_;
    BackgroundWork &work_;
    // Late answers come to this object, and stop coming when it goes.
    QObject replyTarget_;
    std::unique_ptr<BackgroundReplies> replies_;
    std::uint64_t loads_ = 0; // a later load makes an earlier one's answer stale
    bool loading_ = false;
};

} // namespace dedurovaz
