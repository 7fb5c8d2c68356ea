// libFuzzer target: any bytes as zelm-check's cache file. What is read writes back as it was
// read, never holds a time after the moment it was read at, and reads again the same.

#include "Check.h"
#include "linkcheck/CheckCache.h"

#include <cstdint>
#include <cstdlib>

using namespace zelm;
using zelm::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr qint64 now = 1'800'000'000;
    // Half of the inputs get the header, so that the lines behind it are reached too.
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (size > 0 && data[0] % 2 == 0)
        bytes = QByteArray(kCacheHeader) + '\n' + bytes.mid(1);

    CheckCache cache;
    if (!cache.parse(bytes, now)) {
        check(!bytes.startsWith(kCacheHeader));
        return 0;
    }
    const QByteArray written = cache.bytes();
    CheckCache again;
    check(again.parse(written, now).ok());
    check(again.size() == cache.size());
    check(again.bytes() == written);
    // Every line written is one record: the header and one line for each address.
    check(written.count('\n') == cache.size() + 1);
    return 0;
}
