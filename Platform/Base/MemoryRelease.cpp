#include "Platform/Base/MemoryRelease.h"

#include <cstddef>
#include <malloc.h>

// jemalloc's control call, present only in programs linked with it (see
// docs/memory.md); weak so that the library links without it.
extern "C" int mallctl(const char* name, void* oldp, size_t* oldlenp, void* newp, size_t newlen) __attribute__((weak));

namespace Platform {

bool releaseFreeMemoryToSystem()
{
    if (mallctl) {
        // "arena.<MALLCTL_ARENAS_ALL>.purge": every arena's unused dirty pages.
        return mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0) == 0;
    }
#ifdef __GLIBC__
    return malloc_trim(0) >= 0;
#else
    return false;
#endif
}

} // namespace Platform
