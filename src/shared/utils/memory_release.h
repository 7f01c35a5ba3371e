#pragma once

// What the process's allocator keeps once the memory is freed.
//
// On Linux, glibc's malloc gives each thread that allocates while another
// holds its arena's lock an arena of its own (up to eight per core), and
// keeps what is freed in it for that arena's next use rather than giving it
// back to the system. A year's reads on Qt's worker threads would leave a
// few hundred megabytes resident that nothing uses. Elsewhere (another C
// library, Windows) both calls do nothing.

namespace memory {

// How many arenas the threads share at most (the interface thread's
// included). Called once at start-up, before the worker threads run.
void limitAllocatorArenas();

// Gives the pages that the allocator holds free, in every arena, back to
// the system. It walks every arena's free chunks: some milliseconds on a
// large heap, so call it off the interface thread (or through
// releaseFreedMemorySoon). True when something was given back.
bool releaseFreedMemory();

// releaseFreedMemory() on Qt's global thread pool, after the events already
// posted to the calling thread (e.g. a page's deferred deletion) have run.
// Asks made while one is waiting make one run. Call it after large work ends
// (a report made, a restore, a page with big reads closed).
void releaseFreedMemorySoon();

} // namespace memory
