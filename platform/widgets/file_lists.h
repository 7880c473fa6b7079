#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QEvent;
class QListWidget;
class QListWidgetItem;
class QStyledItemDelegate;

// The two lists through which the user picks a figure file: a directory list
// that walks the directory tree and a file list that shows the files of one
// directory. Both list names sorted without regard to case, and both leave out
// hidden entries (names starting with "."), as the usual file dialogs do.
namespace dedurovaz {

class BackgroundReplies;
class BackgroundWork;
class Reader;
struct DirectoryListing;
struct FileEntry;
struct FileListing;

// A directory list in the classic form: the open directory's ancestors from
// the root down to it, each one step further in, then its subdirectories one
// step further still. Double-clicking an entry, or pressing Enter on it, opens
// that directory. path() is always an existing directory that could be read.
//
// changed() is emitted synchronously, inside the call, after every successful
// setPath() and every directory the user opens (opening the directory that is
// already open reads it again and counts as well). By the time it is emitted,
// path() and the entries show the new directory. A directory that cannot be
// read (no read or search permission) is listed but cannot be opened: trying
// leaves everything as it was, with a beep. Only directories and links to
// them are listed as subdirectories, never a link to a FIFO or a device.
//
// With a reader given, directories are read through it, and with background
// work given too, away from the user-interface thread: one that answers
// within a short grace is listed inside the call as above; otherwise
// setPath() returns true at once, the list stays as it was meanwhile, and
// the listing (and changed()), or the beep of a directory that cannot be
// opened, follows when the file system answers. A newer setPath() makes the
// answer to an older one stale. A read that the reader refuses changes
// nothing and emits readingRefused().
class DirectoryList : public QWidget {
    Q_OBJECT

public:
    explicit DirectoryList(QWidget *parent = nullptr);
    ~DirectoryList() override;

    // How directories are read: through the reader, on the background work
    // where there is some. With no reader (the default) they are read in
    // place, on the calling thread.
    void setReading(std::shared_ptr<Reader> reader, BackgroundWork *work);

    QString path() const { return path_; }
    // Lists the directory and emits changed(). Returns false, and changes
    // nothing, when the path does not name a directory that can be read.
    // A relative path is taken from the current working directory; the path
    // kept is absolute and clean, but symbolic links in it are not resolved.
    bool setPath(const QString &path);

signals:
    void changed();
    void readingRefused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool showListing(const DirectoryListing &listing);
    void open(const QListWidgetItem *item);

    QListWidget *list_ = nullptr;
    QStyledItemDelegate *delegate_ = nullptr;
    std::shared_ptr<Reader> reader_;
    BackgroundWork *work_ = nullptr;
    std::unique_ptr<BackgroundReplies> replies_;
    std::uint64_t requests_ = 0;
    QString path_;
    QStringList chain_;
    QStringList subdirectories_;
};

// A file list: the regular files of one directory whose names match the
// pattern. The pattern is one or more wildcards separated by ";" ("*.txt;*.dat"),
// with "*", "?" and "[...]" as on a Linux shell, matched without regard to case
// so that FIG.TXT is offered along with fig.txt. An empty pattern matches every
// name. Directories, broken links, link loops, devices, pipes and sockets are
// not listed. A name is shown as UTF-8 text, with a replacement character for
// each byte that is not UTF-8 and for each control character; the list keeps
// the name's bytes, so such a file is still opened by its real name.
//
// doubleClicked() is emitted when the user double-clicks a file or presses
// Enter on the selected one; fileName() then names it.
//
// With a reader given, the directory is read through it: setPath() then
// takes any path without looking at it (a path that is no directory lists
// nothing). With background work given too, it is read away from the
// user-interface thread, and a directory that does not answer within a short
// grace lists nothing until it does. A read that the reader refuses lists
// nothing and emits readingRefused().
class FileList : public QWidget {
    Q_OBJECT

public:
    explicit FileList(QWidget *parent = nullptr);
    ~FileList() override;

    // How directories are read, as for the directory list.
    void setReading(std::shared_ptr<Reader> reader, BackgroundWork *work);

    QString path() const { return path_; }
    // Lists the directory. Returns false, and changes nothing, when the path
    // does not name a directory. A directory that cannot be read is accepted
    // and lists no files.
    bool setPath(const QString &path);

    QString pattern() const { return pattern_; }
    // Takes a new pattern and lists the directory again.
    void setPattern(const QString &pattern);

    // The selected file's name without its directory; empty when no file is
    // selected. Listing a directory again clears the selection.
    QString fileName() const;
    // The selected file's name as the file system spells it, which may be
    // bytes that are no text (fileName() shows them readably); empty when no
    // file is selected.
    QByteArray fileNameBytes() const;

signals:
    void doubleClicked();
    void readingRefused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refill();
    void showListing(const FileListing &listing);

    QListWidget *list_ = nullptr;
    std::shared_ptr<Reader> reader_;
    BackgroundWork *work_ = nullptr;
    std::unique_ptr<BackgroundReplies> replies_;
    std::uint64_t requests_ = 0;
    QString path_;
    QList<QByteArray> names_; // each row's name as the file system spells it
    QString pattern_ = QStringLiteral("*");
};

// The directory the lists start in: the system's temporary directory, or
// where that cannot be opened the user's home directory, or else the root.
QString startDirectory();

// A file's full path: the directory, the platform's separator, then the name.
// The separator is always put in (once), so an empty name gives the
// directory followed by a separator.
QString joinPath(const QString &directory, const QString &fileName);

} // namespace dedurovaz
