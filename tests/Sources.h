#pragma once

// Lists and page sources made of plain values, for the tests and the benchmark, which have no
// window to read them from.

#include "listing/FileLister.h"
#include "pagegen/LinkPageBuilder.h"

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

/** A source made of plain values, for callers without a window. */
class FixedPageSource final : public LinkPageSource
{
public:
    QString Title;
    QString HeadPart;
    QString EntryPattern;
    QString FavouritesFolder;
    ListedEntries Entries;
    QString IconFolder;

    QString title() const override { return Title; }
    QString headPart() const override { return HeadPart; }
    void setHeadPart(const QString& text) override { HeadPart = text; }
    QString entryPattern() const override { return EntryPattern; }
    void setEntryPattern(const QString& text) override { EntryPattern = text; }
    QString favouritesFolder() const override { return FavouritesFolder; }
    int entryCount() const override { return static_cast<int>(Entries.size()); }
    std::optional<ListedEntry> entryAt(int i) const override
    {
        if (i < 0 || i >= Entries.size())
            return std::nullopt;
        return Entries.at(i);
    }
    QString iconFolder() const override { return IconFolder; }
};

} // namespace zelm::test
