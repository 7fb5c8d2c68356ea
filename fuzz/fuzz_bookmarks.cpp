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

void checkNames(const BookmarkFolder& folder, int depth)
{
    check(depth < 100000);
    for (const QString& title : [&] {
             QStringList titles{folder.name};
             for (const auto& bookmark : folder.bookmarks)
                 titles << bookmark.title;
             return titles;
         }()) {
        const QString name = SafeFileName(title);
        check(!name.isEmpty() && name != u"." && name != u"..");
        check(name.toUtf8().size() <= 200 && !name.contains(u'/') && !name.contains(u'\\'));
        check(!name.at(name.size() - 1).isHighSurrogate());
    }
    for (const BookmarkFolder& child : folder.folders)
        checkNames(child, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkNames(ParseBookmarkFile(bytes), 0);
    return 0;
}
