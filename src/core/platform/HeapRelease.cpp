#include "core/platform/HeapRelease.h"

// Any C library header defines __GLIBC__ on glibc; without one first the checks below would
// quietly compile both knobs away.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace gantrix::platform {

void mapLargeBlocksApart()
{
#if defined(__GLIBC__)
    // By default glibc raises this threshold to the largest block freed so far and then serves
    // such blocks (the engine's reply read at every poll, the buffers it is read into) from a
    // worker's arena, where the space they leave between live allocations stays resident.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void releaseFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace gantrix::platform
