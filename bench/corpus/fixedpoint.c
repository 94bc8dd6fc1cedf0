/* Fixed-point maths in 16.16, the way a game or a sensor filter does it
   without a floating-point unit. BASIC passes every argument by reference. */

static int N(fx_mul)(int a, int b)
{
    return (int)(((long long)a * b) >> 16);
}

int N(fx_multiply)(int *a, int *b)
{
    return N(fx_mul)(*a, *b);
}

/* Newton's method from a first guess of the top bit. */
int N(fx_sqrt)(int *value)
{
    unsigned v = (unsigned)*value;
    if (v == 0)
        return 0;
    unsigned guess = 1u << ((31 - __builtin_clz(v)) / 2 + 8);
    for (int i = 0; i < 6; i++)
        guess = (guess + (unsigned)(((unsigned long long)v << 16) / guess)) >> 1;
    return (int)guess;
}

/* Sine of an angle in 1/1024 turns, by a fifth-order polynomial. */
int N(fx_sin)(int *angle)
{
    int a = *angle & 1023;
    int sign = 1;
    if (a >= 512) {
        a -= 512;
        sign = -1;
    }
    if (a > 256)
        a = 512 - a;
    int x = a << 8;                /* 0 .. 65536 for a quarter turn */
    int x2 = N(fx_mul)(x, x);
    int r = N(fx_mul)(x, 102944 - N(fx_mul)(x2, 42334 - N(fx_mul)(x2, 5208)));
    return sign * r;
}

/* A first-order low-pass filter over a buffer, in place. */
int N(fx_filter)(int *samples, int *count, int *alpha)
{
    int state = samples[0];
    for (int i = 0; i < *count; i++) {
        state += N(fx_mul)(samples[i] - state, *alpha);
        samples[i] = state;
    }
    return state;
}

/* Linear interpolation along a table of points passed in from BASIC. */
int N(fx_lerp_table)(int *xs, int *ys, int *count, int *x)
{
    int n = *count;
    if (*x <= xs[0])
        return ys[0];
    for (int i = 1; i < n; i++)
        if (*x < xs[i]) {
            int t = (int)(((long long)(*x - xs[i - 1]) << 16) / (xs[i] - xs[i - 1]));
            return ys[i - 1] + N(fx_mul)(ys[i] - ys[i - 1], t);
        }
    return ys[n - 1];
}
