/* Functions that call one another: helpers kept next to their callers, and a
   call into another global function, which only runs in Merge. */

static int N(gcd)(int a, int b)
{
    while (b) {
        int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

/* A fraction reduced in place; its helper travels in its block. */
int N(reduce)(int *num, int *den)
{
    int g = N(gcd)(*num < 0 ? -*num : *num, *den);
    if (g > 1) {
        *num /= g;
        *den /= g;
    }
    return g;
}

static unsigned N(isqrt)(unsigned v)
{
    unsigned r = 0, bit = 1u << 30;
    while (bit > v)
        bit >>= 2;
    while (bit) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return r;
}

/* The distance between two points, rounded down. */
int N(distance)(int *x0, int *y0, int *x1, int *y1)
{
    int dx = *x1 - *x0, dy = *y1 - *y0;
    return (int)N(isqrt)((unsigned)(dx * dx + dy * dy));
}

/* A checksum of a formatted value: calls two global functions, so in Join
   its block cannot run on its own. */
int N(checked_value)(char *out, int *value, int *width)
{
    int n = N(format_int)(out, value, width);
    return N(nmea_checksum)((unsigned char *)out, &n);
}

/* Sorts a small array of BASIC integers in place. */
int N(insertion_sort)(int *values, int *count)
{
    for (int i = 1; i < *count; i++) {
        int v = values[i], j = i - 1;
        while (j >= 0 && values[j] > v) {
            values[j + 1] = values[j];
            j--;
        }
        values[j + 1] = v;
    }
    return *count;
}
