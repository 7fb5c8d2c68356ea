// libFuzzer target: any bytes as a Chromium-family Bookmarks file, as a Firefox bookmark backup
// (plain, and behind the .jsonlz4 header) and as a profiles.ini. Each either reads to a sound
// tree or says why not; nothing crashes, hangs or grows without bound.

#include "TreeChecks.h"
#include "bookmarks/BrowserStores.h"

#include <cstdint>

using namespace zelm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto read = [](auto parse, const QByteArray& input) {
        const Result<BookmarkTree> tree = parse(input);
        if (tree)
            fuzz::checkTree(*tree);
        else
            fuzz::check(!tree.reason().isEmpty());
    };
    read(ParseChromiumBookmarks, bytes);
    read(ParseFirefoxBackup, bytes);
    // The same bytes as the LZ4 block of a .jsonlz4 file, of the length its first bytes say.
    read(ParseFirefoxBackup,
         QByteArray("mozLz40\0", 8) + bytes.left(4).leftJustified(4, '\0') + bytes.mid(4));

    qsizetype keys = 0;
    for (const IniSection& section : ParseIni(bytes)) {
        fuzz::check(!section.name.contains(u'\n'));
        keys += section.values.size();
    }
    fuzz::check(keys <= bytes.count('='));
    return 0;
}
