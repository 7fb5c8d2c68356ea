#include "pagegen/FavouriteEntry.h"

#include "listing/FileLister.h"

namespace zelm {

bool IsSelectedBy(const QString& entryPath, const QString& text)
{
    return entryPath.contains(text, Qt::CaseSensitive);
}

QString EntryTitleOf(const QString& fileName)
{
    return fileName.size() >= 4 ? fileName.left(fileName.size() - 4) : fileName;
}

void SplitEntryPath(const QString& entryPath, FavouriteEntry& entry)
{
    const qsizetype b = entryPath.lastIndexOf(QLatin1Char('\\'));
    entry.EntryTitle = EntryTitleOf(b < 0 ? entryPath : entryPath.mid(b + 1));
    entry.EntryKind = b < 0 ? QStringLiteral("Favorites") : entryPath.left(b);
}

} // namespace zelm
