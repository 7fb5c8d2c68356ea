#pragma once

#include "platform/FileAccess.h"
#include "platform/Result.h"
#include "shortcut/ShortcutFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zelm {

/** An open folder that a target may keep, to read its files after the call. */
using SharedFolder = std::shared_ptr<const FolderHandle>;

/** A listed file: its path as the list shows it, and the real name bytes of that path. */
struct ListedEntry
{
    QString path;          // below the root, "\" between folders
    QByteArray nativePath; // "/" between folders; empty when path spells the bytes exactly

    bool operator==(const ListedEntry& other) const
    {
        return path == other.path && nativePath == other.nativePath;
    }
};
using ListedEntries = QList<ListedEntry>;

/**
 * The folders and the file name of an entry, each as its name reads (NameText), from its bytes
 * where its path does not spell them, so that a "\" inside a real name stays in that name.
 */
QStringList EntryParts(const ListedEntry& entry);

/** The entry as the tools report it: its parts with "/" between them, as Linux writes paths. */
QString ReportedEntryPath(const ListedEntry& entry);

/** Told of each entry whose file could not be read, and why. */
using EntryFailed = std::function<void(const QString& entryPath, const Failure& why)>;

/** The title of a shortcut's file name: without its last four characters (".url"), or whole
 * when it is shorter. */
QString EntryTitleOf(QStringView fileName);

/** The entry's path below its root as the file system names it ("/" between folders). */
QByteArray EntryNameBytes(const ListedEntry& entry);

/** The path that opens the entry's file: the root as the box spells it, then the entry's bytes. */
QByteArray EntryFilePath(const QString& root, const ListedEntry& entry);

/** The bytes the listing opens the folder root by, as the window shows it (ShownPathBytes). */
QByteArray RootFolderBytes(const QString& root);

/**
 * Reads the URL of the shortcut folder + "\" + entry path: from the first "http" of its second
 * line to the line's end. Shortcuts whose URL is not on the second line (a property block in
 * front, or LF line ends) are read from the URL= line of their [InternetShortcut] section.
 * nativePath, when given, is the file's real name bytes below the folder ("/" between folders),
 * which the shown entry path may not spell exactly; the file is then opened by it. Only a
 * regular file of at most kShortcutReadLimit bytes is read, and it is closed before this
 * returns, whatever the outcome.
 */
ShortcutUrl ReadEntryUrl(const QString& favouritesFolder, const QString& entryPath,
                         const QByteArray& nativePath = {});

/** The list the lister fills: the check list of favourites or the list of templates. */
class ListTarget
{
public:
    virtual ~ListTarget() = default;
    virtual void Clear() = 0;
    virtual void AddItem(const ListedEntry& entry) = 0;
    /**
     * The lister's call: the entry, and where its file lies: name in the open folder, which the
     * target may keep to read the file later, and what the listing said the file is. The entry
     * is the target's to keep. Adds the entry by default.
     */
    virtual void AddFile(ListedEntry entry, const SharedFolder& folder, const QByteArray& name,
                         KnownAs known)
    {
        Q_UNUSED(folder);
        Q_UNUSED(name);
        Q_UNUSED(known);
        AddItem(entry);
    }
    virtual void SetVisible(bool visible) = 0;
    /**
     * Whether the target keeps each file's folder open to its end. The listing then stops
     * where more would be open than this process may hold, rather than wait for one to close.
     */
    virtual bool KeepsFolders() const { return false; }
    /** Whether the target wants no more: the walk then ends before its next folder. */
    virtual bool Stopped() const { return false; }
};

/** A list that only collects the items, for callers without a window. */
class ItemList final : public ListTarget
{
public:
    ListedEntries entries;
    void Clear() override { entries.clear(); }
    void AddItem(const ListedEntry& entry) override { entries.append(entry); }
    void SetVisible(bool) override {}
};

/** A listing's end: done, or failed with an errno value and the path of the folder at fault. */
using ListingResult = Result<>;

/** The number of characters of a root path, not counting separators at its end. */
int RootLengthOf(const QString& root);

/** Told of each folder as the walk enters it, by its path. */
using WalkReport = std::function<void(const QString& folder)>;

/**
 * Fills the list with every file under root whose full path ends in suffix (its last three
 * characters, ASCII letters in either case), as the path relative to the root with "\" between
 * folders, and with the real name bytes of that path ("/" between folders) to open the file by
 * where the text does not spell them. Only the root's own files and those of folders without
 * subfolders are listed. The list is hidden while it fills; walking is told each folder walked.
 * A root that cannot be opened fails before the list is touched, and so does an empty or blank
 * root, which names no folder; a folder that cannot be read ends the walk there. A link back to a
 * folder of the walk's own path is not followed.
 */
ListingResult ListFiles(ListTarget& list, const QString& root, const QString& suffix,
                        int RootLength, const WalkReport& walking);

/** The suffix of Internet shortcuts, the favourites a folder holds. */
inline constexpr char kShortcutSuffix[] = "url";

/**
 * The threads a listing runs on: one, or a second that sorts the files and adds them to the
 * list while the walk goes on, for a list that may be filled from any thread.
 */
enum class ListingThreads
{
    One,
    FilesApart,
};

/** Lists the shortcuts under the favourites folder, as 「検索」 and zelm-page do. */
ListingResult ListShortcuts(ListTarget& list, const QString& favouritesFolder, int RootLength,
                            const WalkReport& walking,
                            ListingThreads threads = ListingThreads::One);

/**
 * Lists every shortcut under the favourites folder, those of folders with subfolders too (the
 * page lists only the others): a folder's own files come before its subfolders', in the order
 * of ListFiles. For taking the whole tree elsewhere, as zelm-export does.
 */
ListingResult ListEveryShortcut(ListTarget& list, const QString& favouritesFolder, int RootLength,
                                ListingThreads threads = ListingThreads::One);

} // namespace zelm
