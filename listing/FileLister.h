#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zelm {

class FolderHandle;
/** An open folder that a target may keep, to read its files after the call. */
using SharedFolder = std::shared_ptr<const FolderHandle>;

/** The list the lister fills: the check list of favourites or the list of templates. */
class ListTarget
{
public:
    virtual ~ListTarget() = default;
    virtual void Clear() = 0;
    /**
     * item is what the list shows; nativePath the file's real name bytes below the root, or
     * empty when the item spells them exactly ("\" for "/", in UTF-8).
     */
    virtual void AddItem(const QString& item, const QByteArray& nativePath) = 0;
    /**
     * The lister's call: the item, and where its file lies: name in the open folder, which the
     * target may keep to read the file later. Adds the item by default.
     */
    virtual void AddFile(const QString& item, const QByteArray& nativePath,
                         const SharedFolder& folder, const QByteArray& name)
    {
        Q_UNUSED(folder);
        Q_UNUSED(name);
        AddItem(item, nativePath);
    }
    virtual void SetVisible(bool visible) = 0;
};

/** A list that only collects the items, for callers without a window. */
class ItemList final : public ListTarget
{
public:
    QStringList items;
    QList<QByteArray> nativePaths;
    void Clear() override
    {
        items.clear();
        nativePaths.clear();
    }
    void AddItem(const QString& item, const QByteArray& nativePath) override
    {
        items.append(item);
        nativePaths.append(nativePath);
    }
    void SetVisible(bool) override {}
};

struct ListingResult
{
    bool ok = true;
    QString failedPath; // the folder that could not be opened or read
    int error = 0;      // why: an errno value
};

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

/** Lists the shortcuts under the favourites folder, as 「検索」 and zelm-page do. */
ListingResult ListShortcuts(ListTarget& list, const QString& favouritesFolder, int RootLength,
                            const WalkReport& walking);

} // namespace zelm
