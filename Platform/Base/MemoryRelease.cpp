#include "Platform/Base/MemoryRelease.h"

#include <QMutex>

#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <sys/types.h>
#include <vector>

// jemalloc's control call, present only in programs linked with it (see
// docs/memory.md); weak so that the library links without it.
extern "C" int mallctl(const char* name, void* oldp, size_t* oldlenp, void* newp, size_t newlen) __attribute__((weak));

namespace MemoryReleaseFile {

// The keepers alive and the arenas' own decay times they replaced.
struct Keeping {
    QMutex mutex;
    int keepers = 0;
    std::vector<ssize_t> decayTimes;
};

Keeping& keeping()
{
    static Keeping k;
    return k;
}

std::string decayKey(unsigned arena)
{
    return "arena." + std::to_string(arena) + ".dirty_decay_ms";
}

} // namespace MemoryReleaseFile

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

namespace Platform {

FreedMemoryKeeper::FreedMemoryKeeper()
{
    using namespace MemoryReleaseFile;
    if (!mallctl) return;
    Keeping& k = keeping();
    QMutexLocker lock(&k.mutex);
    if (k.keepers++ > 0) return;
    // Blocks from a size on (8 MiB by default) come from an arena of their
    // own, made on the first such block, which hands freed pages back at
    // once. It is made now, so that it keeps them too.
    size_t oversize = 0;
    size_t size = sizeof(oversize);
    if (mallctl("opt.oversize_threshold", &oversize, &size, nullptr, 0) == 0 && oversize > 0) {
        // volatile: a block freed unused may be left out by the compiler.
        void* volatile block = malloc(oversize);
        free(block);
    }
    unsigned arenas = 0;
    size = sizeof(arenas);
    if (mallctl("arenas.narenas", &arenas, &size, nullptr, 0) != 0) return;
    // Each arena's decay time: -1 keeps its dirty pages until told otherwise.
    k.decayTimes.assign(arenas, 0);
    for (unsigned i = 0; i < arenas; ++i) {
        ssize_t never = -1;
        size = sizeof(ssize_t);
        const std::string key = decayKey(i);
        if (mallctl(key.c_str(), &k.decayTimes[i], &size, &never, sizeof(never)) != 0) k.decayTimes[i] = -2;
    }
}

FreedMemoryKeeper::~FreedMemoryKeeper()
{
    using namespace MemoryReleaseFile;
    if (!mallctl) return;
    Keeping& k = keeping();
    QMutexLocker lock(&k.mutex);
    if (--k.keepers > 0) return;
    // Setting a decay time again lets the arena's kept pages decay from now.
    for (unsigned i = 0; i < k.decayTimes.size(); ++i) {
        if (k.decayTimes[i] == -2) continue; // an arena not yet in use then
        ssize_t time = k.decayTimes[i];
        const std::string key = decayKey(i);
        mallctl(key.c_str(), nullptr, nullptr, &time, sizeof(time));
    }
    k.decayTimes.clear();
}

bool FreedMemoryKeeper::isKeeping()
{
    using namespace MemoryReleaseFile;
    if (!mallctl) return false;
    Keeping& k = keeping();
    QMutexLocker lock(&k.mutex);
    return k.keepers > 0 && !k.decayTimes.empty();
}

} // namespace Platform
