#include "cli/ShortcutWriter.h"

#include "platform/FileAccess.h"
#include "platform/SystemError.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace zelm {
namespace {

constexpr qsizetype kMaxCharacters = 100;
constexpr qsizetype kMaxBytes = 200; // leaves room for " (99).url" within the 255 of Linux

bool isForbidden(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"\\/:*?\"<>|").contains(c);
}

EntryType kindOf(const QString& path)
{
    return TypeOfEntry(QFile::encodeName(path));
}

// The name, or the name with " (2)", " (3)"... so that it differs from every name taken.
QString uniqueName(const QString& name, QSet<QString>& taken)
{
    QString candidate = name;
    for (int n = 2; taken.contains(candidate.toCaseFolded()); ++n)
        candidate = name + QStringLiteral(" (%1)").arg(n);
    taken.insert(candidate.toCaseFolded());
    return candidate;
}

std::optional<QUrl> webAddress(const BookmarkFolder::Bookmark& bookmark)
{
    const QUrl url(bookmark.href.trimmed());
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https"))
        return std::nullopt;
    return url;
}

int webBookmarksIn(const std::vector<BookmarkFolder::Bookmark>& bookmarks)
{
    return int(std::count_if(bookmarks.begin(), bookmarks.end(), [](const auto& bookmark) {
        return webAddress(bookmark).has_value();
    }));
}

int shortcutsIn(const BookmarkFolder& folder)
{
    int count = webBookmarksIn(folder.bookmarks);
    for (const BookmarkFolder& child : folder.folders)
        count += shortcutsIn(child);
    return count;
}

int bookmarksIn(const BookmarkFolder& folder)
{
    int count = int(folder.bookmarks.size());
    for (const BookmarkFolder& child : folder.folders)
        count += bookmarksIn(child);
    return count;
}

class Importer
{
public:
    Importer(bool force, ImportReport& report) : m_force(force), m_report(report) {}

    void writeFolder(const BookmarkFolder& folder, const QString& path, bool isRoot)
    {
        QSet<QString> siblings; // the names of the folders made here, case folded
        for (const BookmarkFolder& child : folder.folders) {
            if (shortcutsIn(child) > 0)
                siblings.insert(SafeFileName(child.name).toCaseFolded());
        }
        // Only the files of folders without subfolders are listed; a folder that holds both
        // keeps its own bookmarks in a subfolder, so that none of them is lost to the page.
        const int own = webBookmarksIn(folder.bookmarks);
        QString bookmarkPath = path;
        bool canWrite = true;
        if (!isRoot && !siblings.isEmpty() && own > 0) {
            bookmarkPath = path + QLatin1Char('/') + uniqueName(QStringLiteral("その他"), siblings);
            canWrite = enterFolder(bookmarkPath, own);
        }
        if (canWrite) {
            for (const BookmarkFolder::Bookmark& bookmark : folder.bookmarks)
                writeBookmark(bookmark, bookmarkPath);
        }
        for (const BookmarkFolder& child : folder.folders) {
            const int shortcuts = shortcutsIn(child);
            if (shortcuts == 0) {
                m_report.notHttp += bookmarksIn(child); // nor is a folder without a link to write
                continue;
            }
            // Two folders of one name in one folder become one, as they would on a disk that
            // ignores case; the first spelling stays.
            const QString name = SafeFileName(child.name);
            QHash<QString, QString>& spellings = m_spelling[path];
            if (!spellings.contains(name.toCaseFolded()))
                spellings.insert(name.toCaseFolded(), name);
            const QString childPath =
                path + QLatin1Char('/') + spellings.value(name.toCaseFolded());
            if (enterFolder(childPath, shortcuts))
                writeFolder(child, childPath, false);
        }
        for (const BookmarkFolder::Bookmark& bookmark : folder.bookmarks)
            m_report.notHttp += webAddress(bookmark) ? 0 : 1;
    }

private:
    // Makes the folder or takes the one there; a link or a file in its place is refused, and
    // the shortcuts meant for it count as failed.
    bool enterFolder(const QString& path, int shortcuts)
    {
        const EntryType kind = kindOf(path);
        const bool ok =
            kind == EntryType::Folder || (kind == EntryType::Missing && QDir().mkdir(path));
        if (!ok) {
            m_report.failed += shortcuts;
            m_report.failures << path + (kind == EntryType::Missing
                                             ? QStringLiteral(": cannot create the folder")
                                             : QStringLiteral(": not a folder of its own"));
            return false;
        }
        if (!m_folders.contains(path)) {
            m_folders.insert(path);
            ++m_report.folders;
        }
        return true;
    }

    void writeBookmark(const BookmarkFolder::Bookmark& bookmark, const QString& folderPath)
    {
        const std::optional<QUrl> url = webAddress(bookmark);
        if (!url)
            return;
        const QString name = uniqueName(SafeFileName(bookmark.title), m_taken[folderPath]);
        const QString file = folderPath + QLatin1Char('/') + name + QStringLiteral(".url");
        const EntryType kind = kindOf(file);
        if (kind != EntryType::Missing && !m_force) {
            ++m_report.existing;
            return;
        }
        // The address in URL form is plain ASCII, so the code page cannot spoil it.
        const QString content = QStringLiteral("[InternetShortcut]\r\nURL=") +
                                QString::fromLatin1(url->toEncoded(QUrl::FullyEncoded));
        const WriteResult written = kind == EntryType::Missing || kind == EntryType::File
                                        ? WriteTextFile(file, content, WriteMode::NoFollowBatch)
                                        : WriteResult{false, kNotRegularFile};
        if (written.ok) {
            ++m_report.written;
        } else {
            ++m_report.failed;
            m_report.failures << file + QStringLiteral(": ") + ReasonText(written.error);
        }
    }

    const bool m_force;
    ImportReport& m_report;
    QSet<QString> m_folders;
    QHash<QString, QSet<QString>> m_taken; // file names given in each folder, case folded
    QHash<QString, QHash<QString, QString>> m_spelling; // folder names made in each folder
};

} // namespace

QString SafeFileName(const QString& title)
{
    QString name;
    name.reserve(title.size());
    for (QChar c : title)
        name += isForbidden(c) ? QChar(u'_') : c;
    // Cut at whole characters, never between the halves of a surrogate pair.
    while (name.size() > kMaxCharacters || name.toUtf8().size() > kMaxBytes)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    name = name.trimmed();
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    if (name.isEmpty() || name == u"." || name == u"..")
        return QStringLiteral("無題");
    return name;
}

ImportReport WriteShortcuts(const BookmarkFolder& root, const QString& dir, bool force)
{
    ImportReport report;
    Importer(force, report).writeFolder(root, dir, true);
    // Thousands of shortcuts reach the disk together, not one flush each.
    if (report.written > 0) {
        if (const int error = SyncFileSystem(QFile::encodeName(dir))) {
            report.failures << dir + QStringLiteral(": ") + ReasonText(error);
            ++report.failed;
        }
    }
    return report;
}

} // namespace zelm
