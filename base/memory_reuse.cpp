#include "base/memory_reuse.h"

#include <cstdlib>  // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ardel {

void keep_freed_memory() {
#if defined(__GLIBC__)
  // Blocks up to 32 MB from the heaps rather than mapped one by one; no heap trimmed below 1 GB
  // free; heaps grown 16 MB at a time (the pages are still only taken when first written).
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 16 << 20);
#endif
}

void return_large_blocks() {
#if defined(__GLIBC__)
  // A fixed threshold: the allocator no longer raises it to the size of each block freed.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}

}  // namespace ardel
