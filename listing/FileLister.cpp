#include "listing/FileLister.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"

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

void showCaption(const std::function<void(const QString&)>& setCaption, const QString& folder)
{
    if (setCaption)
        setCaption(QStringLiteral("Zelmora ") + openable(folder));
}

struct Walk
{
    ListTarget& list;
    const QString& suffix;
    int RootLength;
    const std::function<void(const QString&)>& setCaption;
    std::vector<FolderId> ancestors; // the folders on the path from the root to the current one
    ListingResult result;
};

void AddFolderFiles(Walk& walk, const QString& folderPath, const FolderContents& folder)
{
    for (const QString& name : folder.files) {
        const QString fullPath = folderPath + QLatin1Char('/') + name;
        if (QStringView(fullPath).right(3) != walk.suffix)
            continue;
        QString item = fullPath.mid(walk.RootLength + 1);
        item.replace(QLatin1Char('/'), QLatin1Char('\\'));
        walk.list.AddItem(item);
    }
}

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
std::vector<QString> walkableSubfolders(const Walk& walk, const FolderContents& folder)
{
    std::vector<QString> names;
    for (const auto& [name, id] : folder.subfolders) {
        if (!isAncestor(walk, id))
            names.push_back(name);
    }
    return names;
}

bool WalkFolder(Walk& walk, const QString& folderPath);

// Walks each subfolder in turn; false once a folder could not be read.
bool WalkSubfolders(Walk& walk, const QString& folderPath, const std::vector<QString>& names)
{
    for (const QString& name : names) {
        if (!WalkFolder(walk, folderPath + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

bool WalkFolder(Walk& walk, const QString& folderPath)
{
    showCaption(walk.setCaption, folderPath);
    QString error;
    const std::optional<FolderContents> folder = ReadFolder(openable(folderPath), error);
    if (!folder) {
        walk.result = {false, openable(folderPath), error};
        return false;
    }
    walk.ancestors.push_back(folder->id);
    const std::vector<QString> subfolders = walkableSubfolders(walk, *folder);
    bool ok = true;
    if (subfolders.empty())
        AddFolderFiles(walk, folderPath, *folder);
    else
        ok = WalkSubfolders(walk, folderPath, subfolders);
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

int RootLengthOf(const QString& root)
{
    return static_cast<int>(withoutTrailingSeparators(root).size());
}

ListingResult ListFiles(ListTarget& list, const QString& root, const QString& suffix,
                        int RootLength, const std::function<void(const QString&)>& setCaption)
{
    const QString rootPath = NativePath(withoutTrailingSeparators(root));
    QString error;
    const std::optional<FolderContents> folder = ReadFolder(openable(rootPath), error);
    if (!folder)
        return {false, openable(rootPath), error};

    list.Clear();
    list.SetVisible(false);
    const Reveal reveal(list);

    Walk walk{list, suffix, RootLength, setCaption, {folder->id}, {}};
    AddFolderFiles(walk, rootPath, *folder);
    showCaption(setCaption, rootPath);
    WalkSubfolders(walk, rootPath, walkableSubfolders(walk, *folder));
    return walk.result;
}

} // namespace zelm
