#include "listing/FileLister.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/FolderBudget.h"
#include "platform/Paths.h"
#include "platform/Workers.h"

#include <QFile>

#include <memory>

#include <cerrno>
#include <optional>
#include <vector>

namespace zelm {
namespace {

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

QString withoutTrailingSeparators(const QString& root)
{
    qsizetype end = root.size();
    while (end > 0 && isSeparator(root.at(end - 1)))
        --end;
    return root.left(end);
}

// The filesystem root "/" becomes "" once its separator is dropped; it is still opened as "/".
QString openable(const QString& path)
{
    return path.isEmpty() ? QStringLiteral("/") : path;
}

QByteArray openable(const QByteArray& path)
{
    return path.isEmpty() ? QByteArrayLiteral("/") : path;
}

void report(const WalkReport& walking, const QString& folder)
{
    if (walking)
        walking(openable(folder));
}

// A name whose shown text gives back its bytes, so that the list needs no bytes of its own.
template <typename Entry> bool isPlain(const Entry& entry, const QString& shown)
{
    return entry.isUtf8() && !shown.contains(QChar::ReplacementCharacter) && !shown.contains(u'\\');
}

// The folder the walk is in: the path it shows and the bytes of its path below the root; plain
// while every name on the way is. One path for the whole walk, entered and left folder by
// folder, so that a tree ten thousand folders deep holds its path once, not once a level.
struct WalkPath
{
    QString shown;
    QByteArray relative;
    bool plain = true;

    struct Mark
    {
        qsizetype shown;
        qsizetype relative;
        bool plain;
    };

    Mark enter(const FolderEntry& entry)
    {
        const Mark mark{shown.size(), relative.size(), plain};
        const QString name = entry.shown();
        shown.append(QLatin1Char('/')).append(name);
        if (!relative.isEmpty())
            relative.append('/');
        relative.append(entry.name);
        plain = plain && isPlain(entry, name);
        return mark;
    }

    void leave(const Mark& mark)
    {
        shown.truncate(mark.shown);
        relative.truncate(mark.relative);
        plain = mark.plain;
    }
};

struct Walk
{
    ListTarget& list;
    const QString& suffix;
    int RootLength;
    bool rootLengthIsTheRoots; // items are then the paths below the root
    const WalkReport& walking;
    bool everyFolder; // a folder's files count beside subfolders, not only in a folder without
    std::vector<FolderId> ancestors; // the folders on the path from the root to the current one
    ListingResult result;
    class FileStage* files = nullptr; // where each folder's files go
};

// The full path of a folder's files from character RootLength + 2 on, "\" between folders,
// made without building the full path: the folder's part once, then each name after it.
class ItemText
{
public:
    ItemText(const QString& folder, qsizetype skip)
    {
        if (skip <= folder.size()) {
            m_prefix = folder.sliced(skip);
            m_prefix += QLatin1Char('/');
            m_prefix.replace(QLatin1Char('/'), QLatin1Char('\\'));
        } else {
            m_cut = skip - folder.size() - 1;
        }
    }

    QString of(const QString& name) const
    {
        QString item;
        item.reserve(m_prefix.size() + name.size());
        item.append(m_prefix).append(QStringView(name).sliced(std::min(m_cut, name.size())));
        return item;
    }

private:
    QString m_prefix;
    qsizetype m_cut = 0;
};

// Windows names files without regard to case, so WEB-SLIC.URL is a shortcut as Site.url is;
// only ASCII letters count as the same in either case.
bool endsWithSuffix(QStringView path, QStringView suffix)
{
    if (path.size() < suffix.size())
        return false;
    const QStringView end = path.right(suffix.size());
    for (qsizetype i = 0; i < suffix.size(); ++i) {
        const char16_t a = end[i].unicode();
        const char16_t b = suffix[i].unicode();
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (lower(a) != lower(b))
            return false;
    }
    return true;
}

void addFolderFiles(const Walk& walk, const SharedFolder& handle, const WalkPath& folderPath,
                    const FileList& files)
{
    const ItemText items(folderPath.shown, walk.RootLength + 1);
    for (const FileList::File file : files) {
        const QString shown = file.shown();
        // The suffix is the full path's last three characters; a shorter name lends its folder's.
        const bool matches =
            shown.size() >= 3
                ? endsWithSuffix(shown, walk.suffix)
                : endsWithSuffix(folderPath.shown + QLatin1Char('/') + shown, walk.suffix);
        if (!matches)
            continue;
        // Most names spell their bytes exactly; only the others carry their bytes along.
        const bool plain = walk.rootLengthIsTheRoots && folderPath.plain && isPlain(file, shown);
        const QByteArray name = file.name.toByteArray();
        walk.list.AddFile({items.of(shown), plain ? QByteArray()
                                            : folderPath.relative.isEmpty()
                                                ? name
                                                : folderPath.relative + '/' + name},
                          handle, name, file.regular ? KnownAs::Regular : KnownAs::Unknown);
    }
}

// Where the walk's files go: straight into the list, or, for a list that may be filled from
// another thread, through a thread of their own that sorts and adds each folder's files while
// the walk reads the next folders, in the walk's order.
class FileStage
{
public:
    FileStage(const Walk& walk, ListingThreads threads) : m_walk(walk)
    {
        if (threads == ListingThreads::FilesApart)
            m_thread.start([this] { addQueued(); });
    }
    ~FileStage() { finish(); }
    FileStage(const FileStage&) = delete;
    FileStage& operator=(const FileStage&) = delete;

    FileOrder order() const { return m_thread.count() > 0 ? FileOrder::Listed : FileOrder::Sorted; }

    void add(const SharedFolder& handle, const WalkPath& path, FileList files)
    {
        if (m_thread.count() == 0) {
            addFolderFiles(m_walk, handle, path, files);
            return;
        }
        if (!files.empty())
            m_queue.push({handle, path, std::move(files)});
    }

    // Waits until every folder's files are in the list.
    void finish()
    {
        m_queue.close();
        m_thread.join();
    }

private:
    struct Folder
    {
        SharedFolder handle;
        WalkPath path;
        FileList files;
    };
    // Folders waiting for their files to be added: enough that neither thread waits on the
    // other for long, few enough that a tree of big folders holds little.
    static constexpr size_t kFoldersAhead = 32;

    void addQueued()
    {
        while (std::optional<Folder> folder = m_queue.pop()) {
            folder->files.sortByName();
            addFolderFiles(m_walk, folder->handle, folder->path, folder->files);
        }
    }

    const Walk& m_walk;
    BoundedQueue<Folder> m_queue{kFoldersAhead};
    Workers m_thread; // last, so that it is joined before the rest goes
};

bool isAncestor(const Walk& walk, const FolderId& id)
{
    for (const FolderId& ancestor : walk.ancestors) {
        if (ancestor == id)
            return true;
    }
    return false;
}

// The subfolders to walk: a link back to a folder on the walk's own path is no subfolder, or
// the walk would never end.
std::vector<const FolderEntry*> walkableSubfolders(const Walk& walk, const FolderContents& folder)
{
    std::vector<const FolderEntry*> entries;
    entries.reserve(folder.subfolders.size());
    for (const FolderEntry& entry : folder.subfolders) {
        if (!isAncestor(walk, entry.id))
            entries.push_back(&entry);
    }
    return entries;
}

bool walkFolder(Walk& walk, const FolderHandle& parent, const FolderEntry& entry,
                WalkPath& folderPath);

// Walks each subfolder in turn; false once a folder could not be read.
bool walkSubfolders(Walk& walk, const FolderHandle& handle, WalkPath& folderPath,
                    const std::vector<const FolderEntry*>& entries)
{
    for (const FolderEntry* entry : entries) {
        const WalkPath::Mark mark = folderPath.enter(*entry);
        const bool ok = walkFolder(walk, handle, *entry, folderPath);
        folderPath.leave(mark);
        if (!ok)
            return false;
    }
    return true;
}

bool walkFolder(Walk& walk, const FolderHandle& parent, const FolderEntry& entry,
                WalkPath& folderPath)
{
    if (walk.list.Stopped())
        return false;
    report(walk.walking, folderPath.shown);
    const std::shared_ptr<FolderHandle> handle = TakeFolderRoom(walk.list.KeepsFolders());
    if (!handle) {
        walk.result = TooManyFolders(openable(folderPath.shown));
        return false;
    }
    Result<FolderContents> folder =
        ReadFolderAt(parent, entry.name, handle.get(), walk.files->order());
    if (!folder) {
        walk.result = FolderOpenFailure(folder.error(), openable(folderPath.shown));
        return false;
    }
    walk.ancestors.push_back(folder->id);
    const std::vector<const FolderEntry*> subfolders = walkableSubfolders(walk, *folder);
    bool ok = true;
    if (subfolders.empty() || walk.everyFolder)
        walk.files->add(handle, folderPath, std::move(folder->files));
    if (!subfolders.empty())
        ok = walkSubfolders(walk, *handle, folderPath, subfolders);
    walk.ancestors.pop_back();
    return ok;
}

// Shows the list again however the walk ends, so that a failed listing leaves it visible.
class Reveal
{
public:
    explicit Reveal(ListTarget& list) : m_list(list) {}
    ~Reveal() { m_list.SetVisible(true); }
    Reveal(const Reveal&) = delete;
    Reveal& operator=(const Reveal&) = delete;

private:
    ListTarget& m_list;
};

} // namespace

QStringList EntryParts(const ListedEntry& entry)
{
    if (entry.nativePath.isEmpty())
        return entry.path.split(u'\\');
    QStringList parts;
    for (const QByteArray& part : entry.nativePath.split('/'))
        parts << NameText(part);
    return parts;
}

QString ReportedEntryPath(const ListedEntry& entry)
{
    if (entry.nativePath.isEmpty())
        return QString(entry.path).replace(u'\\', u'/');
    return EntryParts(entry).join(u'/');
}

QByteArray EntryNameBytes(const ListedEntry& entry)
{
    return entry.nativePath.isEmpty() ? QFile::encodeName(NativePath(entry.path))
                                      : entry.nativePath;
}

QByteArray RootFolderBytes(const QString& root)
{
    return openable(ShownPathBytes(NativePath(withoutTrailingSeparators(root))));
}

QByteArray EntryFilePath(const QString& root, const ListedEntry& entry)
{
    return RootFolderBytes(root) + '/' + EntryNameBytes(entry);
}

ShortcutUrl ReadEntryUrl(const QString& favouritesFolder, const QString& entryPath,
                         const QByteArray& nativePath)
{
    return ReadShortcutUrl(EntryFilePath(favouritesFolder, {entryPath, nativePath}));
}

int RootLengthOf(const QString& root)
{
    return static_cast<int>(withoutTrailingSeparators(root).size());
}

namespace {

ListingResult listFiles(ListTarget& list, const QString& root, const QString& suffix,
                        int RootLength, const WalkReport& walking, bool everyFolder,
                        ListingThreads threads = ListingThreads::One)
{
    // An empty box names no folder; it must not become "/" and walk the whole disk.
    if (root.trimmed().isEmpty())
        return FailAt(ENOENT, root);
    const QString rootText = NativePath(withoutTrailingSeparators(root));
    WalkPath rootPath{rootText, {}};
    const std::shared_ptr<FolderHandle> handle = TakeFolderRoom(false);
    const Result<FolderContents> folder = ReadFolder(RootFolderBytes(root), handle.get());
    if (!folder)
        return FolderOpenFailure(folder.error(), openable(rootText));

    list.Clear();
    list.SetVisible(false);
    const Reveal reveal(list);

    Walk walk{list,    suffix,      RootLength,   RootLength == rootText.size(),
              walking, everyFolder, {folder->id}, {}};
    FileStage files(walk, threads);
    walk.files = &files;
    addFolderFiles(walk, handle, rootPath, folder->files);
    report(walking, rootText);
    walkSubfolders(walk, *handle, rootPath, walkableSubfolders(walk, *folder));
    files.finish();
    return walk.result;
}

} // namespace

ListingResult ListFiles(ListTarget& list, const QString& root, const QString& suffix,
                        int RootLength, const WalkReport& walking)
{
    return listFiles(list, root, suffix, RootLength, walking, false);
}

ListingResult ListShortcuts(ListTarget& list, const QString& favouritesFolder, int RootLength,
                            const WalkReport& walking, ListingThreads threads)
{
    return listFiles(list, favouritesFolder, QLatin1String(kShortcutSuffix), RootLength, walking,
                     false, threads);
}

ListingResult ListEveryShortcut(ListTarget& list, const QString& favouritesFolder, int RootLength,
                                ListingThreads threads)
{
    return listFiles(list, favouritesFolder, QLatin1String(kShortcutSuffix), RootLength, {}, true,
                     threads);
}

QString EntryTitleOf(QStringView fileName)
{
    return (fileName.size() >= 4 ? fileName.chopped(4) : fileName).toString();
}

} // namespace zelm
