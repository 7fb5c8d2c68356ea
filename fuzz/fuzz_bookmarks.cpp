// libFuzzer target: any bytes as a bookmark export must parse, and every name made of a title
// must be one a file system takes.

#include "TreeChecks.h"

#include <cstdint>

using namespace zelm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::checkTree(ParseBookmarkFile(bytes));
    return 0;
}
