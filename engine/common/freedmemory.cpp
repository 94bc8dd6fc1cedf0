#include "engine/common/freedmemory.h"

#include <cstdlib> // which says whether the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace divevavavozo {

void GiveBackFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace divevavavozo
