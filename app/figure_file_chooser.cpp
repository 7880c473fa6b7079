#include "app/figure_file_chooser.h"

#include <cassert>
#include <filesystem>
#include <optional>
#include <utility>

#include <QFile>
#include <QFont>
#include <QLineEdit>
#include <QWidget>

#include "app/layout.h"
#include "files/figure_file.h"
#include "platform/widgets/background_replies.h"
#include "platform/widgets/message_service.h"
#include "platform/widgets/number_text.h"

namespace dedurovaz {

namespace {

// Only the size and the weight are set, so the family still comes from the
// window's font, whenever that is set.
QFont listFont()
{
    QFont font;
    font.setPointSizeF(9.75);
    font.setBold(false);
    return font;
}

// Each list is a list view inside a widget of its own; the view takes the
// focus and is what a screen reader announces.
template <typename List>
List *hiddenList(QWidget &parent, const ControlPlace &place, const char *chooser, const char *name,
                 const char *description)
{
    auto *list = placed(new List(&parent), place);
    list->setFont(listFont());
    list->hide();
    list->setAccessibleName(QString::fromLatin1(chooser));
    QWidget *view = list->focusProxy() != nullptr ? list->focusProxy() : list;
    if (view != list)
        view->setAccessibleName(QString::fromLatin1(name));
    view->setAccessibleDescription(QString::fromLatin1(description));
    return list;
}

} // namespace

FigureFileChooser::FigureFileChooser(QWidget &parent, MessageService &messages, CountSource count,
                                     RowSource rows, std::shared_ptr<Reader> reader, BackgroundWork &work)
    : messages_(messages),
      count_(std::move(count)),
      rows_(std::move(rows)),
      dirDir_(hiddenList<DirectoryList>(parent, layoutOf("dirDir"), "Folder chooser", "Folders",
                                        "Double-click a folder to open it")),
      fFiles_(hiddenList<FileList>(parent, layoutOf("fFiles"), "File chooser", "Files",
                                   "Double-click a figure file to load it into the table")),
      reader_(std::move(reader)),
      work_(work),
      replies_(std::make_unique<BackgroundReplies>(replyTarget_))
{
    assert(reader_ != nullptr && "the chooser reads through a reader");
    fFiles_->setPattern(QStringLiteral("*.txt;*.dat"));
    dirDir_->setReading(reader_, &work_);
    fFiles_->setReading(reader_, &work_);
    dirDirChanged_ = QObject::connect(dirDir_, &DirectoryList::changed, [this] { dirDirChange(); });
    fFilesDoubleClicked_ = QObject::connect(fFiles_, &FileList::doubleClicked, [this] { fFilesDblClick(); });
    const auto refused = [this] { messages_.message(QString::fromStdString(loadMessage(LoadOutcome::Refused))); };
    dirDirRefused_ = QObject::connect(dirDir_, &DirectoryList::readingRefused, refused);
    fFilesRefused_ = QObject::connect(fFiles_, &FileList::readingRefused, refused);
}

FigureFileChooser::~FigureFileChooser()
{
    // The lists belong to the parent and may outlive the chooser.
    QObject::disconnect(dirDirChanged_);
    QObject::disconnect(fFilesDoubleClicked_);
    QObject::disconnect(dirDirRefused_);
    QObject::disconnect(fFilesRefused_);
    if (!dirDir_.isNull())
        dirDir_->setReading(nullptr, nullptr);
    if (!fFiles_.isNull())
        fFiles_->setReading(nullptr, nullptr);
}

void FigureFileChooser::cmdFileIOClick()
{
    if (fFiles_.isNull() || dirDir_.isNull())
        return;
    fFiles_->show();
    dirDir_->show();
    // startDirectory() only names directories that can be opened, so the
    // directory list always takes it, and its change takes the file list
    // along.
    dirDir_->setPath(startDirectory());
}

void FigureFileChooser::dirDirChange()
{
    if (fFiles_.isNull() || dirDir_.isNull())
        return;
    fFiles_->setPath(dirDir_->path());
}

void FigureFileChooser::fFilesDblClick()
{
    if (fFiles_.isNull() || dirDir_.isNull())
        return;
    // With no file selected the path names the directory itself, which the
    // reader refuses like any other path that names no file. The name is
    // taken as the file system's bytes, which need not be text.
    const QByteArray fullPath = QFile::encodeName(joinPath(dirDir_->path(), QString())) + fFiles_->fileNameBytes();
    const std::filesystem::path path(fullPath.toStdString());
    const int count = count_ ? count_() : 0;
    const std::uint64_t load = ++loads_;
    loading_ = false;
    const std::optional<LoadResult> result = replies_->run<LoadResult>(
        work_, [reader = reader_, path, count] { return readFigureFile(*reader, path, count); }, kReplyGrace,
        [this, load](LoadResult late) {
            if (load == loads_) {
                loading_ = false;
                loaded(late);
            }
        });
    if (result)
        loaded(*result);
    else
        loading_ = true;
}

void FigureFileChooser::loaded(const LoadResult &result)
{
    // Writing the boxes runs no handler, so writing the rows after the whole
    // read leaves them as writing each one right after its record would.
    for (std::size_t row = 0; row < result.records.size(); ++row)
        writeRow(static_cast<int>(row), result.records[row]);
    if (result.outcome != LoadOutcome::Complete)
        messages_.message(QString::fromStdString(loadMessage(result.outcome)));
}

void FigureFileChooser::hideLists()
{
    // The table goes away: a load still waiting would write into it later.
    ++loads_;
    loading_ = false;
    if (!fFiles_.isNull())
        fFiles_->hide();
    if (!dirDir_.isNull())
        dirDir_->hide();
}

void FigureFileChooser::writeRow(int row, const FigureNumbers &record) const
{
    if (!rows_)
        return;
    const FigureRow<QLineEdit *> boxes = rows_(row);
    for (const Column column : kColumns) {
        if (boxes[column] != nullptr)
            boxes[column]->setText(numberText(record[column]));
    }
}

} // namespace dedurovaz
