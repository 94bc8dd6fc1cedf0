/* One copy of the corpus: the kinds of C that users put into CFunction
   blocks. */
#include "copy.h"
#include "tables.h"

#include "fixedpoint.c"
#include "crc.c"
#include "format.c"
#include "glyph.c"
#include "statemachine.c"
#include "calls.c"
