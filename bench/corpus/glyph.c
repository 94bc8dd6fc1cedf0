/* A 5x7 font for the printable digits and a few letters, drawn into a
   one-bit frame buffer of 128 x 64 pixels that BASIC passes in. */

static void N(set_pixel)(unsigned char *frame, int x, int y, int on)
{
    if (x < 0 || x >= 128 || y < 0 || y >= 64)
        return;
    unsigned char *byte = &frame[(y >> 3) * 128 + x];
    if (on)
        *byte |= (unsigned char)(1 << (y & 7));
    else
        *byte &= (unsigned char)~(1 << (y & 7));
}

/* One hexadecimal digit's glyph at x, y; the width drawn. */
int N(draw_glyph)(unsigned char *frame, int *x, int *y, int *digit)
{
    const unsigned char *g = font[*digit & 15];
    for (int col = 0; col < 5; col++)
        for (int row = 0; row < 7; row++)
            N(set_pixel)(frame, *x + col, *y + row, (g[col] >> row) & 1);
    return 6;
}

/* A string of hexadecimal digits, glyph after glyph. */
int N(draw_text)(unsigned char *frame, int *x, int *y, char *text)
{
    int cx = *x;
    for (int i = 0; text[i]; i++) {
        int c = text[i];
        int digit = c >= 'A' ? c - 'A' + 10 : c - '0';
        const unsigned char *g = font[digit & 15];
        for (int col = 0; col < 5; col++)
            for (int row = 0; row < 7; row++)
                N(set_pixel)(frame, cx + col, *y + row, (g[col] >> row) & 1);
        cx += 6;
    }
    return cx - *x;
}

/* A line by Bresenham's method. */
int N(draw_line)(unsigned char *frame, int *x0, int *y0, int *x1, int *y1)
{
    int x = *x0, y = *y0;
    int dx = *x1 > x ? *x1 - x : x - *x1, sx = x < *x1 ? 1 : -1;
    int dy = *y1 > y ? y - *y1 : *y1 - y, sy = y < *y1 ? 1 : -1;
    int err = dx + dy, count = 0;
    for (;;) {
        N(set_pixel)(frame, x, y, 1);
        count++;
        if (x == *x1 && y == *y1)
            return count;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

/* Clears a rectangle of the frame. */
int N(clear_rect)(unsigned char *frame, int *x, int *y, int *w, int *h)
{
    for (int j = 0; j < *h; j++)
        for (int i = 0; i < *w; i++)
            N(set_pixel)(frame, *x + i, *y + j, 0);
    return *w * *h;
}
