/* The read-only tables that every copy of the corpus reads (tables.c). */
extern const unsigned crc32_table[16];
extern const unsigned short crc16_table[16];
extern const char hex_digits[];
extern const unsigned char font[16][5];
extern const unsigned char light_durations[4];
extern const unsigned char light_lamps[4];
