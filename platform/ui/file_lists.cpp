#include "platform/ui/file_lists.h"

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
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace dedurovaz {
namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kNameBytesRole = Qt::UserRole + 2;

// A file as the file list keeps it: the name's bytes and how it is shown.
struct FileEntry {
    QByteArray bytes;
    QString shown;
};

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

// Case-insensitive, with the exact spelling breaking ties, so that "a" and "A"
// in one directory always come out in the same order.
bool nameLess(const QFileInfo &left, const QFileInfo &right)
{
    const int folded = QString::compare(left.fileName(), right.fileName(), Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0;
    return QString::compare(left.fileName(), right.fileName(), Qt::CaseSensitive) < 0;
}

QFileInfoList sortedByName(QFileInfoList entries)
{
    std::sort(entries.begin(), entries.end(), nameLess);
    return entries;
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

    // The level of the deepest entry listed.
    void setDeepestLevel(int level) { deepest_ = std::max(level, 1); }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(option, index), 0);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->rect.adjust(indent(*option, index), 0, 0, 0);
    }

private:
    int indent(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        const int level = index.data(kLevelRole).toInt();
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        const int width = view != nullptr ? view->viewport()->width() : (option.widget ? option.widget->width() : 0);
        const int mostIndent = width / 3;
        return std::min(level * option.fontMetrics.height(), level * mostIndent / deepest_);
    }

    int deepest_ = 1;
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
{
    list_->setItemDelegate(delegate_ = new IndentingDelegate(list_));
    list_->installEventFilter(this);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { open(item); });
}

bool DirectoryList::setPath(const QString &path)
{
    if (!canOpen(path))
        return false;
    const QString target = absoluteCleanPath(path);

    QStringList chain;
    for (QString step = target;;) {
        chain.prepend(step);
        const QString parent = QFileInfo(step).path();
        if (parent == step)
            break;
        step = parent;
    }
    const QFileInfoList subdirectories =
        sortedByName(QDir(target).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort));

    path_ = target;
    list_->clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto add = [this](const QIcon &icon, const QString &name, const QString &fullPath, int level) {
        auto *item = new QListWidgetItem(icon, name, list_);
        item->setData(kPathRole, fullPath);
        item->setData(kLevelRole, level);
        return item;
    };
    QListWidgetItem *current = nullptr;
    for (int level = 0; level < chain.size(); ++level) {
        const QString name = QFileInfo(chain[level]).fileName();
        current = add(openIcon, name.isEmpty() ? chain[level] : name, chain[level], level);
    }
    for (const QFileInfo &subdirectory : subdirectories)
        add(closedIcon, subdirectory.fileName(), absoluteCleanPath(subdirectory.filePath()), chain.size());
    static_cast<IndentingDelegate *>(delegate_)->setDeepestLevel(int(chain.size()));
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
    const QString target = item->data(kPathRole).toString();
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
{
    list_->installEventFilter(this);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        list_->setCurrentItem(item);
        emit doubleClicked();
    });
}

bool FileList::setPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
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
    list_->clear();
    if (path_.isEmpty())
        return;
    QList<QRegularExpression> wildcards;
    for (const QString &part : pattern_.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (const QString wildcard = part.trimmed(); !wildcard.isEmpty())
            wildcards.append(QRegularExpression::fromWildcard(wildcard, Qt::CaseInsensitive));
    }
    if (wildcards.isEmpty())
        wildcards.append(QRegularExpression::fromWildcard(QStringLiteral("*"), Qt::CaseInsensitive));
    auto matches = [&wildcards](const QString &name) {
        return std::any_of(wildcards.begin(), wildcards.end(),
                           [&name](const QRegularExpression &wildcard) { return wildcard.match(name).hasMatch(); });
    };

    // Listed from the file system's own bytes rather than through QDir,
    // whose names are text: a name that is not UTF-8 would not survive the
    // trip back to a path. Only visible regular files, or links to them, are
    // listed; an entry that cannot be examined (a link loop, a file gone in
    // the meantime) is left out, and an unreadable directory lists nothing.
    std::vector<FileEntry> entries;
    std::error_code error;
    const std::filesystem::path directory(QFile::encodeName(path_).toStdString());
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::string bytes = it->path().filename().native();
        if (bytes.empty() || bytes.front() == '.')
            continue;
        std::error_code statusError;
        if (!std::filesystem::is_regular_file(it->status(statusError)))
            continue;
        FileEntry entry{QByteArray(bytes.data(), qsizetype(bytes.size())), {}};
        entry.shown = readableName(entry.bytes);
        if (matches(entry.shown))
            entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const FileEntry &left, const FileEntry &right) {
        const int folded = QString::compare(left.shown, right.shown, Qt::CaseInsensitive);
        if (folded != 0)
            return folded < 0;
        const int exact = QString::compare(left.shown, right.shown, Qt::CaseSensitive);
        return exact != 0 ? exact < 0 : left.bytes < right.bytes;
    });
    // Added in one insertion, so that a directory of many thousand files
    // costs the view one update rather than one per file.
    QStringList shown;
    shown.reserve(qsizetype(entries.size()));
    for (const FileEntry &entry : entries)
        shown.append(entry.shown);
    list_->addItems(shown);
    for (std::size_t row = 0; row < entries.size(); ++row)
        list_->item(int(row))->setData(kNameBytesRole, entries[row].bytes);
}

QByteArray FileList::fileNameBytes() const
{
    const QList<QListWidgetItem *> selected = list_->selectedItems();
    return selected.isEmpty() ? QByteArray() : selected.first()->data(kNameBytesRole).toByteArray();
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
