#pragma once

// Lists of entries made of plain values, for the tests and the benchmark, which have no window
// to read them from; they need the listing alone.

#include "listing/FileLister.h"
#include "listing/ShortcutStream.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zelm::test {

/** Entries for paths that spell their files' names exactly, as a caller without a lister has. */
inline ListedEntries EntriesFor(const QStringList& paths)
{
    ListedEntries entries;
    entries.reserve(paths.size());
    for (const QString& path : paths)
        entries.append({path, {}});
    return entries;
}

/** The shown paths of the entries, in their order. */
inline QStringList PathsOf(const ListedEntries& entries)
{
    QStringList paths;
    paths.reserve(entries.size());
    for (const ListedEntry& entry : entries)
        paths.append(entry.path);
    return paths;
}

/** A fixed list of entries below a folder, as Base (an EntrySource) asks for them. */
template <typename Base> class FixedEntriesOf : public Base
{
public:
    QString FavouritesFolder;
    ListedEntries Entries;

    QString favouritesFolder() const override { return FavouritesFolder; }
    int entryCount() const override { return static_cast<int>(Entries.size()); }
    std::optional<ListedEntry> entryAt(int i) const override
    {
        if (i < 0 || i >= Entries.size())
            return std::nullopt;
        return Entries.at(i);
    }
};

using FixedEntrySource = FixedEntriesOf<EntrySource>;

} // namespace zelm::test
