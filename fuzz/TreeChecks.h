#pragma once

// What every bookmark reader's tree must hold, whatever bytes it read: folders after their
// parents, and names from every title that a file system takes.

#include "Check.h"
#include "bookmarks/BookmarkFile.h"
#include "bookmarks/ShortcutWriter.h"

#include <QFile>

#include <cstdlib>

namespace zelm::fuzz {

inline void checkTree(const BookmarkTree& tree)
{
    for (size_t i = 0; i < tree.folders.size(); ++i) {
        const BookmarkTree::Folder& folder = tree.folders[i];
        check(i == 0 || (folder.parent >= 0 && size_t(folder.parent) < i));
        QStringList titles{folder.name};
        for (const auto& bookmark : folder.bookmarks)
            titles << bookmark.title;
        for (const QString& title : titles) {
            const QString name = SafeFileName(title);
            check(name != u"." && name != u"..");
            const QString folder = SafeFolderName(title);
            check(!folder.endsWith(u'.') && !folder.endsWith(u' ') && !folder.contains(u'/'));
            check(!name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0)));
            const QString file =
                ShortcutFileName(name.isEmpty() ? QStringLiteral("x") : name, 99999);
            check(QFile::encodeName(file).size() <= 255 && file.endsWith(QLatin1String(".url")));
            // Cut between whole characters: every high surrogate keeps its low one.
            for (qsizetype c = 0; c < file.size(); ++c)
                check(!file.at(c).isHighSurrogate() ||
                      (c + 1 < file.size() && file.at(c + 1).isLowSurrogate()) ||
                      !name.contains(file.at(c)));
        }
    }
}

} // namespace zelm::fuzz
