#include "pagegen/FavouriteEntry.h"

#include "listing/FileLister.h"

namespace zelm {

bool IsSelectedBy(const QString& entryPath, const QString& text)
{
    return entryPath.contains(text, Qt::CaseSensitive);
}

void SplitEntryPath(const QString& entryPath, FavouriteEntry& entry)
{
    const qsizetype b = entryPath.lastIndexOf(QLatin1Char('\\'));
    entry.EntryTitle = EntryTitleOf(QStringView(entryPath).sliced(b + 1));
    // Entries come folder by folder: the kind before is kept when it is the same text.
    if (b < 0)
        entry.EntryKind = QStringLiteral("Favorites");
    else if (QStringView(entryPath).first(b) != entry.EntryKind)
        entry.EntryKind = entryPath.first(b);
}

} // namespace zelm
