#pragma once

namespace app {

// Hands the heap's free pages back to the system. The allocator keeps what a large document
// freed (an account's dashboard of thousands of servers) for later use, in the heaps of the
// threads that freed it; after a sign-out nothing of that size comes back soon. Takes a few
// milliseconds with a large heap: for the Worker, not the UI thread.
void returnFreedMemory();

// From now on, a block of 128 KB or more is handed back to the system the moment it is freed,
// as the Windows heap does with its large blocks: the dashboard's texts and lists come and go in
// blocks of megabytes, and the allocator's own threshold, which rises with every such block it
// frees, would keep them as resident memory for the rest of the run. Once, at the start.
void returnLargeBlocksWhenFreed();

}  // namespace app
