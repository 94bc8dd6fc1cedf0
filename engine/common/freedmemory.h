#pragma once

namespace divevavavozo {

// Gives the system back the memory that was freed but that the allocator
// still holds. A conversion on many threads leaves small freed blocks
// scattered over their arenas, some megabytes of a large object's; where
// the run is about to take much more, this keeps them from counting twice.
// It takes a few milliseconds for a large object, and does nothing where
// the C library cannot.
void GiveBackFreedMemory();

} // namespace divevavavozo
