#pragma once

#include "cli/BookmarkFile.h"

#include <QString>
#include <QStringList>

namespace zelm {

/** What an import wrote and what it left out, and why. */
struct ImportReport
{
    int written = 0;
    int folders = 0;
    int notHttp = 0;  // javascript:, place:, file: and every other address the page cannot use
    int existing = 0; // a file of that name was there already, and --force was not given
    int failed = 0;   // could not be written
    QStringList failures;
};

/**
 * A title made into a file name that every platform accepts: characters Windows forbids in
 * names (\ / : * ? " < > |) and control characters become "_", blanks at either end and dots at
 * the end go, the name is cut to 100 characters and 200 bytes of UTF-8, and a name left empty,
 * "." or ".." becomes "無題".
 */
QString SafeFileName(const QString& title);

/**
 * Writes one Internet shortcut per http or https bookmark under dir, in the folder tree of the
 * export, in code page 932. Zelm lists only the files of folders without subfolders (and of
 * dir itself), so a folder holding both bookmarks and subfolders keeps its bookmarks in a
 * subfolder "その他". Folders without a link to write are not made. Two bookmarks of one name
 * in one folder get " (2)", " (3)"; an existing file is replaced only with force. Nothing is
 * written outside dir: names cannot hold separators, and no file or folder is written through a
 * symbolic link.
 */
ImportReport WriteShortcuts(const BookmarkFolder& root, const QString& dir, bool force);

} // namespace zelm
