#include "platform/widgets/file_lists.h"

#include "platform/runtime/directory_entries.h"
#include "platform/widgets/background_replies.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QRegularExpression>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace dedurovaz {
namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;

} // namespace

// An entry as the lists keep it: the name's bytes and how it is shown.
struct FileEntry {
    QByteArray bytes;
    QString shown;
    QString folded; // shown, case-folded once for sorting
};

// What the file list shows of one directory.
struct FileListing {
    bool refused = false; // the reader made no read
    std::vector<FileEntry> entries;
};

// What the directory list shows of one directory, read away from the
// user-interface thread.
struct DirectoryListing {
    bool refused = false; // the reader made no read
    bool readable = false;
    QString path;
    QStringList chain;          // the root down to the directory itself
    QStringList subdirectories; // their names, to make their paths from
    QStringList shown;          // the same names as the list shows them
};

namespace {

// A file name as text for the list: UTF-8 where it is, with a replacement
// character for each byte that is not and for each control character (a
// line end in a name would otherwise split its entry).
QString readableName(const QByteArray &bytes)
{
    QString name = QString::fromUtf8(bytes);
    for (QChar &character : name) {
        if (character.category() == QChar::Other_Control)
            character = QChar::ReplacementCharacter;
    }
    return name;
}

// Listing a directory needs read permission and entering it needs search
// permission; a directory missing either is shown but never opened.
bool canOpen(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isDir() && info.isReadable() && info.isExecutable();
}

QString absoluteCleanPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Case-insensitive, with the exact spelling and then the bytes breaking
// ties, so that "a" and "A" in one directory always come out in the same
// order.
bool entryLess(const FileEntry &left, const FileEntry &right)
{
    const int folded = QString::compare(left.folded, right.folded, Qt::CaseSensitive);
    if (folded != 0)
        return folded < 0;
    const int exact = QString::compare(left.shown, right.shown, Qt::CaseSensitive);
    return exact != 0 ? exact < 0 : left.bytes < right.bytes;
}

// The visible entries of a directory of one kind that pass `keep`, sorted
// by name, from the file system's own bytes rather than through QDir, whose
// names are text. An unreadable directory gives none.
template <typename Keep>
std::vector<FileEntry> sortedEntries(const DirectoryEntries &read, DirectoryEntries::Kind kind, Keep keep)
{
    std::vector<FileEntry> entries;
    for (const DirectoryEntries::Entry &found : read.entries) {
        if (found.kind != kind)
            continue;
        FileEntry entry{QByteArray(found.name.data(), qsizetype(found.name.size())), {}, {}};
        entry.shown = readableName(entry.bytes);
        if (keep(entry)) {
            entry.folded = entry.shown.toCaseFolded();
            entries.push_back(std::move(entry));
        }
    }
    std::sort(entries.begin(), entries.end(), entryLess);
    return entries;
}

// The directory's entries through the reader, or in place without one.
DirectoryEntries entriesOf(Reader *reader, const std::string &given, const std::string &listed)
{
    return reader != nullptr ? readDirectoryEntries(*reader, given, listed) : readDirectoryEntries(given, listed);
}

DirectoryListing readDirectory(Reader *reader, const QString &path)
{
    DirectoryListing listing;
    if (path.isEmpty())
        return listing;
    listing.path = absoluteCleanPath(path);
    const DirectoryEntries read =
        entriesOf(reader, QFile::encodeName(path).toStdString(), QFile::encodeName(listing.path).toStdString());
    listing.refused = read.refused;
    if (!read.openable)
        return listing;
    listing.readable = true;
    for (QString step = listing.path;;) {
        listing.chain.prepend(step);
        const QString parent = QFileInfo(step).path();
        if (parent == step)
            break;
        step = parent;
    }
    // Directories only, and links to them: not a link to a FIFO or a
    // device. A name that is not UTF-8 would not survive the way back to a
    // path through text, so such a directory is not offered.
    const std::vector<FileEntry> entries =
        sortedEntries(read, DirectoryEntries::Kind::Directory,
                      [](const FileEntry &file) { return QString::fromUtf8(file.bytes).toUtf8() == file.bytes; });
    listing.subdirectories.reserve(qsizetype(entries.size()));
    listing.shown.reserve(qsizetype(entries.size()));
    for (const FileEntry &entry : entries) {
        listing.subdirectories.append(QString::fromUtf8(entry.bytes));
        listing.shown.append(entry.shown);
    }
    return listing;
}

FileListing readFiles(Reader *reader, const QString &path, const QString &pattern)
{
    QList<QRegularExpression> wildcards;
    for (const QString &part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (const QString wildcard = part.trimmed(); !wildcard.isEmpty())
            wildcards.append(QRegularExpression::fromWildcard(wildcard, Qt::CaseInsensitive));
    }
    if (wildcards.isEmpty())
        wildcards.append(QRegularExpression::fromWildcard(QStringLiteral("*"), Qt::CaseInsensitive));
    // Only regular files, or links to them, are listed.
    const std::string directory = QFile::encodeName(path).toStdString();
    const DirectoryEntries read = entriesOf(reader, directory, directory);
    return {read.refused, sortedEntries(read, DirectoryEntries::Kind::File, [&wildcards](const FileEntry &file) {
                return std::any_of(wildcards.begin(), wildcards.end(), [&file](const QRegularExpression &wildcard) {
                    return wildcard.match(file.shown).hasMatch();
                });
            })};
}

bool isEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Draws each directory entry one step further in per level, which is what
// makes a flat list read as the path down the tree. A step is a line's
// height, but the deepest entry is never indented by more than a third of
// the list's width: deeper down the steps get narrower, so that in a narrow
// list the open directory's name stays in view at any depth.
class IndentingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The level of the subdirectories, the deepest entries listed. They
    // carry no data of their own, so that a directory of a hundred thousand
    // costs one insertion: the delegate gives them their level and icon.
    void setSubdirectoryLevel(int level, const QIcon &icon)
    {
        subdirectoryLevel_ = level;
        deepest_ = std::max(level, 1);
        subdirectoryIcon_ = icon;
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(option, index), 0);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!index.data(kLevelRole).isValid()) {
            option->icon = subdirectoryIcon_;
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = subdirectoryIcon_.actualSize(option->decorationSize);
        }
        option->rect.adjust(indent(*option, index), 0, 0, 0);
    }

private:
    int indent(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        const QVariant given = index.data(kLevelRole);
        const int level = given.isValid() ? given.toInt() : subdirectoryLevel_;
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        const int width = view != nullptr ? view->viewport()->width() : (option.widget ? option.widget->width() : 0);
        const int mostIndent = width / 3;
        return std::min(level * option.fontMetrics.height(), level * mostIndent / deepest_);
    }

    int subdirectoryLevel_ = 0;
    int deepest_ = 1;
    QIcon subdirectoryIcon_;
};

// Both lists are a plain list view inside a widget of their own, so that the
// view's item-editing interface stays out of reach of the program.
QListWidget *addListView(QWidget *owner)
{
    auto *list = new QListWidget(owner);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    owner->setFocusProxy(list);
    return list;
}

} // namespace

DirectoryList::DirectoryList(QWidget *parent)
    : QWidget(parent)
    , list_(addListView(this))
    , replies_(std::make_unique<BackgroundReplies>(*this))
{
    list_->setItemDelegate(delegate_ = new IndentingDelegate(list_));
    list_->installEventFilter(this);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { open(item); });
}

DirectoryList::~DirectoryList() = default;

void DirectoryList::setReading(std::shared_ptr<Reader> reader, BackgroundWork *work)
{
    reader_ = std::move(reader);
    work_ = work;
}

bool DirectoryList::setPath(const QString &path)
{
    // A later request makes the answer to an earlier one stale.
    const std::uint64_t request = ++requests_;
    if (work_ == nullptr)
        return showListing(readDirectory(reader_.get(), path));
    std::optional<DirectoryListing> listing = replies_->run<DirectoryListing>(
        *work_, [reader = reader_, path] { return readDirectory(reader.get(), path); }, kReplyGrace,
        [this, request](DirectoryListing late) {
            if (request == requests_ && !showListing(late) && !late.refused)
                QApplication::beep();
        });
    return listing ? showListing(*listing) : true;
}

bool DirectoryList::showListing(const DirectoryListing &listing)
{
    if (listing.refused)
        emit readingRefused();
    if (!listing.readable)
        return false;
    path_ = listing.path;
    chain_ = listing.chain;
    subdirectories_ = listing.subdirectories;
    list_->clear();
    const QStyle *style = this->style();
    const QIcon openIcon = style->standardIcon(QStyle::SP_DirOpenIcon);
    QListWidgetItem *current = nullptr;
    for (int level = 0; level < chain_.size(); ++level) {
        const QString name = QFileInfo(chain_[level]).fileName();
        current = new QListWidgetItem(openIcon, name.isEmpty() ? chain_[level] : name, list_);
        current->setData(kPathRole, chain_[level]);
        current->setData(kLevelRole, level);
    }
    static_cast<IndentingDelegate *>(delegate_)
        ->setSubdirectoryLevel(int(chain_.size()), style->standardIcon(QStyle::SP_DirClosedIcon));
    // The subdirectories in one insertion.
    list_->addItems(listing.shown);
    list_->setCurrentItem(current);
    list_->scrollToItem(current);

    emit changed();
    return true;
}

void DirectoryList::open(const QListWidgetItem *item)
{
    if (item == nullptr)
        return;
    // Read before listing: setPath() deletes every item, this one included.
    const int row = list_->row(item);
    const QString target = row < chain_.size() ? chain_[row] : joinPath(path_, subdirectories_.value(row - chain_.size()));
    if (!setPath(target))
        QApplication::beep();
}

bool DirectoryList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list_ && isEnterKey(event) && list_->currentItem() != nullptr) {
        open(list_->currentItem());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

FileList::FileList(QWidget *parent)
    : QWidget(parent)
    , list_(addListView(this))
    , replies_(std::make_unique<BackgroundReplies>(*this))
{
    list_->installEventFilter(this);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        list_->setCurrentItem(item);
        emit doubleClicked();
    });
}

FileList::~FileList() = default;

void FileList::setReading(std::shared_ptr<Reader> reader, BackgroundWork *work)
{
    reader_ = std::move(reader);
    work_ = work;
}

bool FileList::setPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Without a reader the path is looked at here; with one, nothing may be
    // read here, and a path that is no directory lists nothing.
    if (reader_ == nullptr && !QFileInfo(path).isDir())
        return false;
    path_ = absoluteCleanPath(path);
    refill();
    return true;
}

void FileList::setPattern(const QString &pattern)
{
    pattern_ = pattern;
    refill();
}

QString FileList::fileName() const
{
    const QList<QListWidgetItem *> selected = list_->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void FileList::refill()
{
    const std::uint64_t request = ++requests_;
    const QString path = path_;
    const QString pattern = pattern_;
    if (path.isEmpty()) {
        showListing(FileListing{});
        return;
    }
    if (work_ == nullptr) {
        showListing(readFiles(reader_.get(), path, pattern));
        return;
    }
    std::optional<FileListing> listing = replies_->run<FileListing>(
        *work_, [reader = reader_, path, pattern] { return readFiles(reader.get(), path, pattern); }, kReplyGrace,
        [this, request](FileListing late) {
            if (request == requests_)
                showListing(late);
        });
    // Until the answer comes nothing is offered, so that no file of the
    // directory listed before can be picked under the new one's path.
    showListing(listing ? *listing : FileListing{});
}

void FileList::showListing(const FileListing &listing)
{
    const std::vector<FileEntry> &entries = listing.entries;
    if (listing.refused)
        emit readingRefused();
    list_->clear();
    names_.clear();
    names_.reserve(qsizetype(entries.size()));
    // Added in one insertion, so that a directory of many thousand files
    // costs the view one update rather than one per file.
    QStringList shown;
    shown.reserve(qsizetype(entries.size()));
    for (const FileEntry &entry : entries) {
        shown.append(entry.shown);
        names_.append(entry.bytes);
    }
    list_->addItems(shown);
}

QByteArray FileList::fileNameBytes() const
{
    const QList<QListWidgetItem *> selected = list_->selectedItems();
    return selected.isEmpty() ? QByteArray() : names_.value(list_->row(selected.first()));
}

bool FileList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list_ && isEnterKey(event) && !fileName().isEmpty()) {
        emit doubleClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString startDirectory()
{
    for (const QString &candidate : {QDir::tempPath(), QDir::homePath()}) {
        if (canOpen(candidate))
            return absoluteCleanPath(candidate);
    }
    return QDir::rootPath();
}

QString joinPath(const QString &directory, const QString &fileName)
{
    // Qt spells the separator "/" on every platform and converts it where needed.
    if (directory.endsWith(QLatin1Char('/')))
        return directory + fileName;
    return directory + QLatin1Char('/') + fileName;
}

} // namespace dedurovaz
