#pragma once

namespace Platform {

// Hands the memory the process has freed but the allocator still keeps back
// to the system now, instead of when the allocator's decay gets to it. Worth
// it after a large working set has gone (a tree's context closed, an import
// finished), so that the next one does not stack on top of the old pages.
// Costs a few milliseconds; answers false when the allocator offers no way.
bool releaseFreeMemoryToSystem();

} // namespace Platform
