#pragma once

namespace app {

// Hands the heap's free pages back to the system. The allocator keeps what a large document
// freed (an account's dashboard of thousands of servers) for later use, in the heaps of the
// threads that freed it; after a sign-out nothing of that size comes back soon. Takes a few
// milliseconds with a large heap: for the Worker, not the UI thread.
void returnFreedMemory();

}  // namespace app
