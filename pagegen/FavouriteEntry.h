#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zelm {

class FolderHandle;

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

/** The title of a shortcut's file name: without its last four characters (".url"), or whole
 * when it is shorter. */
QString EntryTitleOf(const QString& fileName);

/** The rule of 「選択」: an entry is picked when its entry path holds the text, case counting. */
bool IsSelectedBy(const QString& entryPath, const QString& text);

/**
 * What reading a shortcut's address gives: the address from the first "http" of its line to the
 * line's end; nothing when the line holds no "http"; or why the file cannot be read (a FileReason
 * or errno value; kNoSecondLine for a file that has no second line).
 */
using ShortcutUrl = Result<std::optional<QString>>;

/** The URL of a shortcut file's bytes, by the rules of ReadEntryUrl. */
ShortcutUrl UrlOfShortcut(const QByteArray& bytes);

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

/** The same for the shortcut name inside an open folder, looked up from there. */
ShortcutUrl ReadShortcutUrlAt(const FolderHandle& folder, const QByteArray& name);

/**
 * The address a shortcut holds whatever its scheme, as a browser takes it: the whole URL= value of
 * [InternetShortcut], its ".W" copy preferred, so that javascript:, mailto:, ftp: and file:
 * addresses are kept too; nothing for an empty one. A file without that key is read as the page
 * reads it (UrlOfShortcut).
 */
ShortcutUrl AddressOfShortcut(const QByteArray& bytes);

/** The same for the shortcut name inside an open folder, by the bounds of ReadShortcutUrlAt. */
ShortcutUrl ReadShortcutAddressAt(const FolderHandle& folder, const QByteArray& name);

/** The address that reading a shortcut gave, or nullptr for one unreadable or without one. */
inline const QString* FoundUrl(const ShortcutUrl& read)
{
    return read && *read ? &**read : nullptr;
}

/**
 * The bytes of a new shortcut file for the address, as Windows writes one: "[InternetShortcut]"
 * and its URL= in ASCII (AsciiAddress), and for an address with other characters its exact text
 * in UTF-7 in "[InternetShortcut.W]", which the reader prefers. CR LF after each line.
 */
QByteArray ShortcutFileBytes(const QString& address);

/**
 * A shortcut's bytes with its address, oldUrl as UrlOfShortcut reads it, replaced by the ASCII
 * address newUrl: in the second line, in the URL= key of [InternetShortcut] when it holds the
 * same address, and in the ".W" copies of those keys. Every other byte stays as it was. Nothing
 * when the file does not read as oldUrl, is UTF-16, or would not read as newUrl afterwards.
 */
std::optional<QByteArray> ShortcutWithUrl(const QByteArray& bytes, const QString& oldUrl,
                                          const QString& newUrl);

} // namespace zelm
