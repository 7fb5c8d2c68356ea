#pragma once

#include "bookmarks/BookmarkFile.h"
#include "platform/Result.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace zelm {

/** What an import wrote and what it left out, and why; the counts add up to the bookmarks. */
struct ImportReport
{
    int written = 0;
    int folders = 0;            // folders made or entered
    int existing = 0;           // a file of that name held the same address already
    QMap<QString, int> skipped; // by scheme: not http or https ("javascript", "place", ...)
    int refused = 0;            // its place is a link, a hard link or no file or folder of its own
    int failed = 0;             // could not be written
    QStringList failures;       // each refusal and failure: the path and the reason
    Result<> synced;            // the flush at the end; failed: the files may not be on disk

    int skippedCount() const;
    int accounted() const { return written + existing + skippedCount() + refused + failed; }
    /** What was written under dir and, when something was not, what and why: a line each. */
    QStringList summary(const QString& dir) const;
    /** 0, or 1 when a shortcut was refused or could not be written or flushed. */
    int exitStatus() const { return failed > 0 || refused > 0 || !synced ? 1 : 0; }
};

/**
 * A title made into a file name that every platform accepts, as close to the title as that
 * allows, since the page shows the name: each character Windows forbids in names
 * (\ / : * ? " < > |) becomes its full-width form (＼ ／ ： ＊ ？ ＂ ＜ ＞ ｜), control and format
 * characters (the bidirectional controls among them) become "_", and a name Windows reserves
 * (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension, in any case) gets "_"
 * after its stem. Dots and blanks at the end stay, as Windows keeps them before ".url". Empty
 * for a title of dots and blanks alone.
 */
QString SafeFileName(const QString& title);

/** The same for a folder's name, which Windows refuses to end in a dot or a blank: those go. */
QString SafeFolderName(const QString& title);

/**
 * The title a file or folder name stands for: the full-width forms that SafeFileName put in
 * place of the characters Windows forbids turned back into those characters.
 */
QString TitleOfFileName(const QString& name);

/**
 * The file name of the n-th shortcut of a stem: "stem.url", then "stem (2).url" and so on, the
 * stem cut between whole characters where the name would pass 255 bytes.
 */
QString ShortcutFileName(const QString& stem, int n);

/**
 * Writes one Internet shortcut per http or https bookmark under dir (made, with its parents,
 * when missing), in the folder tree of the bookmarks. The address is written as the store holds
 * it (its scheme in small letters), by ShortcutFileBytes; one of over 64 KiB or with a line
 * break is refused. The file is named by SafeFileName of the title, or of the address's host
 * for an untitled bookmark. Zelm lists only the files of folders
 * without subfolders (and of dir itself), so a folder holding both bookmarks and subfolders
 * keeps its bookmarks in a subfolder "その他"; folders without a link to write are not made;
 * sibling folders whose names differ only in case, or not at all, get " (2)", " (3)" rather
 * than being merged. A name already taken by a file of the same address counts as already
 * there; by another address, the bookmark takes the next free " (n)" name, unless force
 * replaces the file. Every folder and file is made relative to its parent's open handle and
 * never through a link; a link, a hard link or anything but a file in a shortcut's place is
 * refused. Each file is written whole beside its name and moved there without replacing what
 * another run wrote meanwhile; the file system is flushed once at the end.
 */
ImportReport WriteShortcuts(const BookmarkTree& tree, const QString& dir, bool force);

} // namespace zelm
