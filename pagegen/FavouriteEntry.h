#pragma once

#include "listing/FileLister.h"

#include "platform/Result.h"
#include "shortcut/ShortcutFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zelm {

/** The values of the favourite being processed; the Create command fills them entry by entry. */
struct FavouriteEntry
{
    QString EntryUrl;
    QString EntryTitle;
    QString EntryKind;
};

/**
 * Sets EntryTitle (the file name without its last four characters, taken to be ".url") and
 * EntryKind (the folders before the last "\", or "Favorites" for an entry in the folder itself).
 * A name shorter than four characters keeps its whole name as the title.
 */
void SplitEntryPath(const QString& entryPath, FavouriteEntry& entry);

/** The rule of 「選択」: an entry is picked when its entry path holds the text, case counting. */
bool IsSelectedBy(const QString& entryPath, const QString& text);

} // namespace zelm
