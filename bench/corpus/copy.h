/*
 * Names every file-scope identifier of the corpus as that of its first copy:
 * N(crc32) is crc32_0. build.sh makes the other copies from its object by
 * renaming _0 to _1, _2 and so on.
 */
#define N(name) name##_0
