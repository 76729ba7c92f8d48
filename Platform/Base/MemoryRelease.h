#pragma once

namespace Platform {

// Hands the memory the process has freed but the allocator still keeps back
// to the system now, instead of when the allocator's decay gets to it. Worth
// it after a large working set has gone (a tree's context closed, an import
// finished), so that the next one does not stack on top of the old pages.
// Costs a few milliseconds; answers false when the allocator offers no way.
bool releaseFreeMemoryToSystem();

// While one lives, memory the process frees stays with the allocator for
// reuse instead of going back to the system as the allocator's decay would
// have it. Worth it around work that takes and frees large buffers over and
// over (a PDF writer's page by page): each buffer handed back and taken again
// costs a page fault per page and the clearing of the page. When the last
// one ends, the allocator's own decay returns, which hands the kept pages
// back. Nests; without an allocator that can, it does nothing.
class FreedMemoryKeeper {
public:
    FreedMemoryKeeper();
    ~FreedMemoryKeeper();
    FreedMemoryKeeper(const FreedMemoryKeeper&) = delete;
    FreedMemoryKeeper& operator=(const FreedMemoryKeeper&) = delete;

    // True when freed memory is kept now (an allocator that can, and a
    // keeper alive).
    static bool isKeeping();
};

} // namespace Platform
