/* Table-driven checksums of a serial protocol. */

/* CRC-32 a nibble at a time, over the bytes of a BASIC string. */
int N(crc32)(unsigned char *data, int *length)
{
    unsigned crc = 0xFFFFFFFFu;
    for (int i = 0; i < *length; i++) {
        crc ^= data[i];
        crc = (crc >> 4) ^ crc32_table[crc & 15];
        crc = (crc >> 4) ^ crc32_table[crc & 15];
    }
    return (int)~crc;
}

/* CRC-16/CCITT, as the radio modules use. */
int N(crc16)(unsigned char *data, int *length)
{
    unsigned crc = 0xFFFF;
    for (int i = 0; i < *length; i++) {
        crc = ((crc << 4) & 0xFFFF) ^ crc16_table[((crc >> 12) ^ (data[i] >> 4)) & 15];
        crc = ((crc << 4) & 0xFFFF) ^ crc16_table[((crc >> 12) ^ data[i]) & 15];
    }
    return (int)crc;
}

/* The 8-bit checksum of a NMEA sentence, between '$' and '*'. */
int N(nmea_checksum)(unsigned char *sentence, int *length)
{
    int sum = 0;
    int i = sentence[0] == '$' ? 1 : 0;
    for (; i < *length && sentence[i] != '*'; i++)
        sum ^= sentence[i];
    return sum;
}

/* Adler-32, which needs no table. */
int N(adler32)(unsigned char *data, int *length)
{
    unsigned a = 1, b = 0;
    for (int i = 0; i < *length; i++) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (int)((b << 16) | a);
}
