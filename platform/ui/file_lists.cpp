#include "platform/ui/file_lists.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace dedurovaz {
namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;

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
// makes a flat list read as the path down the tree.
class IndentingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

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
    static int indent(const QStyleOptionViewItem &option, const QModelIndex &index)
    {
        return index.data(kLevelRole).toInt() * option.fontMetrics.height();
    }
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
    list_->setItemDelegate(new IndentingDelegate(list_));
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
    list_->setCurrentItem(current);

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
    QStringList wildcards;
    for (const QString &part : pattern_.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (const QString wildcard = part.trimmed(); !wildcard.isEmpty())
            wildcards.append(wildcard);
    }
    if (wildcards.isEmpty())
        wildcards.append(QStringLiteral("*"));
    // Without QDir::CaseSensitive the wildcards ignore case, and without
    // QDir::System and QDir::Hidden only visible regular files (or links to
    // them) are listed. An unreadable directory simply yields no entries.
    const QFileInfoList files = sortedByName(QDir(path_).entryInfoList(wildcards, QDir::Files, QDir::NoSort));
    for (const QFileInfo &file : files)
        list_->addItem(file.fileName());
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
