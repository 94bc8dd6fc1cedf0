/* Number formatting into a buffer that BASIC passes in. */

/* A value in hexadecimal, with a fixed count of digits. */
int N(format_hex)(char *out, unsigned *value, int *digits)
{
    int n = *digits;
    for (int i = n - 1; i >= 0; i--)
        out[n - 1 - i] = hex_digits[(*value >> (4 * i)) & 15];
    out[n] = 0;
    return n;
}

static int N(put_unsigned)(char *out, unsigned v)
{
    char tmp[10];
    int n = 0;
    do {
        tmp[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    for (int i = 0; i < n; i++)
        out[i] = tmp[n - 1 - i];
    return n;
}

/* A signed decimal, right-aligned in a field padded with spaces. */
int N(format_int)(char *out, int *value, int *width)
{
    char digits[12];
    int n = 0;
    unsigned v = *value < 0 ? 0u - (unsigned)*value : (unsigned)*value;
    if (*value < 0)
        digits[n++] = '-';
    n += N(put_unsigned)(digits + n, v);
    int pad = *width > n ? *width - n : 0;
    /* One loop for the padding and the digits, which the compiler does not
       turn into calls of memset and memcpy (there is no C library). */
    for (int i = 0; i < pad + n; i++)
        out[i] = i < pad ? ' ' : digits[i - pad];
    out[pad + n] = 0;
    return pad + n;
}

/* A 16.16 fixed-point value with a count of decimals. */
int N(format_fixed)(char *out, int *value, int *decimals)
{
    int n = 0;
    int v = *value;
    if (v < 0) {
        out[n++] = '-';
        v = -v;
    }
    n += N(put_unsigned)(out + n, (unsigned)v >> 16);
    if (*decimals > 0) {
        out[n++] = '.';
        unsigned frac = (unsigned)v & 0xFFFF;
        for (int i = 0; i < *decimals; i++) {
            frac *= 10;
            out[n++] = (char)('0' + (frac >> 16));
            frac &= 0xFFFF;
        }
    }
    out[n] = 0;
    return n;
}

/* The value of a decimal string, with its sign, up to the first non-digit. */
int N(parse_int)(char *text)
{
    int i = 0, sign = 1, v = 0;
    while (text[i] == ' ')
        i++;
    if (text[i] == '-' || text[i] == '+')
        sign = text[i++] == '-' ? -1 : 1;
    while (text[i] >= '0' && text[i] <= '9')
        v = v * 10 + (text[i++] - '0');
    return sign * v;
}
