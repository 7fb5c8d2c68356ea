// libFuzzer target: any bytes as a bookmark export must parse, and every name made of a title
// must be one a file system takes.

#include "cli/BookmarkFile.h"
#include "cli/ShortcutWriter.h"

#include <cstdint>
#include <cstdlib>

using namespace zelm;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkNames(const BookmarkTree& tree)
{
    for (size_t i = 0; i < tree.folders.size(); ++i) {
        const BookmarkTree::Folder& folder = tree.folders[i];
        check(i == 0 || (folder.parent >= 0 && size_t(folder.parent) < i));
        QStringList titles{folder.name};
        for (const auto& bookmark : folder.bookmarks)
            titles << bookmark.title;
        for (const QString& title : titles) {
            const QString name = SafeFileName(title);
            check(!name.isEmpty() && name != u"." && name != u"..");
            check(name.toUtf8().size() <= 201 && !name.contains(u'/') && !name.contains(u'\\'));
            check(!name.at(name.size() - 1).isHighSurrogate());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkNames(ParseBookmarkFile(bytes));
    return 0;
}
