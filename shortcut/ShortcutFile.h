#pragma once

// The Internet shortcut (.url) as Windows and the browsers write it: reading its address,
// writing a new one, and rewriting its address in place.

#include "platform/FileAccess.h"
#include "platform/Result.h"
#include "shortcut/Address.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zelm {

/**
 * What reading a shortcut's address gives: the address from the first "http" of its line to the
 * line's end; nothing when the line holds no "http"; or why the file cannot be read (a FileReason
 * or errno value; kNoSecondLine for a file that has no second line).
 */
using ShortcutUrl = Result<std::optional<QString>>;

/** The URL of a shortcut file's bytes, by the rules of ReadEntryUrl. */
ShortcutUrl UrlOfShortcut(const QByteArray& bytes);

/** Reads a shortcut file's URL by the rules of UrlOfShortcut: only a regular file of at most
 * kShortcutReadLimit bytes, closed before this returns, whatever the outcome. */
ShortcutUrl ReadShortcutUrl(const QByteArray& nativePath);

/** The same for the shortcut name inside an open folder, looked up from there. */
ShortcutUrl ReadShortcutUrlAt(const FolderHandle& folder, const QByteArray& name,
                              KnownAs known = KnownAs::Unknown);

/**
 * The address a shortcut holds whatever its scheme, as a browser takes it: the whole URL= value of
 * [InternetShortcut], its ".W" copy preferred, so that javascript:, mailto:, ftp: and file:
 * addresses are kept too, and their scheme's letters as they stand; nothing for an empty one. A
 * value that names no scheme is taken from its first "http" on, as the page takes it, and a file
 * without that key is read as the page reads it (UrlOfShortcut).
 */
ShortcutUrl AddressOfShortcut(const QByteArray& bytes);

/** The same for the shortcut name inside an open folder, by the bounds of ReadShortcutUrlAt. */
ShortcutUrl ReadShortcutAddressAt(const FolderHandle& folder, const QByteArray& name,
                                  KnownAs known = KnownAs::Unknown);

/** The address that reading a shortcut gave, or nullptr for one unreadable or without one. */
inline const QString* FoundUrl(const ShortcutUrl& read)
{
    return read && *read ? &**read : nullptr;
}

/**
 * The bytes of a new shortcut file for the address, as Windows writes one: "[InternetShortcut]"
 * and its URL= in ASCII (the address's ascii form), and for an address with other characters
 * its exact text in UTF-7 in "[InternetShortcut.W]", which the reader prefers. CR LF after each
 * line.
 */
QByteArray ShortcutFileBytes(const Address& address);
/** The same for an address not yet parsed. */
QByteArray ShortcutFileBytes(const QString& address);

/**
 * A shortcut's bytes with its address, oldUrl as UrlOfShortcut reads it, replaced by the ASCII
 * address newUrl: in the second line, in the URL= key of [InternetShortcut] when it holds the
 * same address, and in the ".W" copies of those keys. Every other byte stays as it was. Fails,
 * saying why, when the file does not read as oldUrl, is UTF-16, or would not read as newUrl
 * afterwards.
 */
Result<QByteArray> ShortcutWithUrl(const QByteArray& bytes, const QString& oldUrl,
                                   const QString& newUrl);

} // namespace zelm
