#pragma once

namespace ardel {

// Keeps freed memory in the process for the allocations that follow instead of handing it back
// to the system. A forest's trees allocate and free buffers of the same few sizes node after
// node; returned to the system, each one cost page faults when it was next allocated and, with
// trees on many threads, locks on the address space that stalled the other threads. Called
// once at a program's start (it sets the allocator of the whole process).
void keep_freed_memory();

// Maps every block of 4 MB or more on its own and hands it back to the system when freed. One
// tree's node searches allocate such blocks (their groups' tables) on whichever thread grows the
// node, and each thread has a heap of its own: kept there, what one search freed stays in its
// thread's heap while the next one allocates in another's, and the process holds the largest
// search's memory once per thread. The tree programs call it once at their start.
void return_large_blocks();

}  // namespace ardel
