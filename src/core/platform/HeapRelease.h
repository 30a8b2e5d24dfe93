#pragma once

namespace gantrix::platform {

// The allocator's knobs the app turns, in one place: glibc's here; elsewhere they do nothing.

// Blocks of 256 KiB and more get mappings of their own and leave with their free. Call once,
// first thing in main.
void mapLargeBlocksApart();

// Hands the free pages the allocator still holds back to the system. It walks every arena,
// so call it from a worker thread.
void releaseFreedHeap();

} // namespace gantrix::platform
