#pragma once

namespace zelm {

/**
 * Gives the memory freed so far back to the system now, rather than when the allocator gets
 * to it: after a large passing use (a big folder's sort keys), so that what comes next grows
 * in room the system has back instead of on top of it. jemalloc's arenas are purged where the
 * program links it, glibc's heap trimmed otherwise.
 */
void ReturnFreedMemory();

} // namespace zelm
