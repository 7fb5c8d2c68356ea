#include "platform/FreedMemory.h"

#include <cstddef>
#include <malloc.h>

// jemalloc's control call, where the program links jemalloc; null otherwise.
extern "C" int mallctl(const char* name, void* oldp, size_t* oldlenp, void* newp, size_t newlen)
    __attribute__((weak));

namespace zelm {

void ReturnFreedMemory()
{
    if (mallctl) {
        // Every arena ("arena.<MALLCTL_ARENAS_ALL>.purge"), after this thread's cache.
        mallctl("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
        mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
        return;
    }
    malloc_trim(0);
}

} // namespace zelm
