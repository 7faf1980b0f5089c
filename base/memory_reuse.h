#pragma once

namespace ardel {

// Keeps freed memory in the process for the allocations that follow instead of handing it back
// to the system. A forest's trees allocate and free buffers of the same few sizes node after
// node; returned to the system, each one cost page faults when it was next allocated and, with
// trees on many threads, locks on the address space that stalled the other threads. Called
// once at a program's start (it sets the allocator of the whole process).
void keep_freed_memory();

}  // namespace ardel
