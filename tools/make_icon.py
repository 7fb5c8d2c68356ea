#!/usr/bin/env python3
"""Draws Zelm's 32 x 32, 16-colour window icon and writes it as app/zelm.xpm.

The icon is a page with a cyan band holding a "Z", and three links below it: two blue, one
purple (a visited link), each behind a small bullet.
"""
import pathlib

W = H = 32
PALETTE = {  # the 16 colours of the classic 4-bit palette, by one-letter key
    ' ': 'None', 'k': '#000000', 'g': '#808080', 's': '#C0C0C0', 'w': '#FFFFFF',
    'c': '#00FFFF', 't': '#008080', 'b': '#0000FF', 'n': '#000080', 'p': '#800080',
}

pixels = [[' '] * W for _ in range(H)]


def rect(x0, y0, x1, y1, key):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            pixels[y][x] = key


# The page, with a folded top-right corner and a shadow.
rect(6, 3, 27, 30, 'g')            # shadow
rect(4, 1, 25, 28, 'k')            # outline
rect(5, 2, 24, 27, 'w')            # paper
for i in range(5):                 # fold
    for x in range(25 - 5 + i, 25):
        pixels[1 + i][x] = ' '
    pixels[1 + i][25 - 5 + i] = 'k'
rect(20, 2, 20, 5, 's')
rect(20, 6, 24, 6, 'k')

# The band with the initial.
rect(5, 3, 19, 11, 'c')
rect(5, 12, 24, 12, 't')
Z = ["#######",
     "     ##",
     "    ## ",
     "   ##  ",
     "  ##   ",
     " ##    ",
     "#######"]
for dy, row in enumerate(Z):
    for dx, ch in enumerate(row):
        if ch == '#':
            pixels[4 + dy][9 + dx] = 'n'

# Three links: bullet, then the underlined text line.
for y, key in ((15, 'b'), (19, 'p'), (23, 'b')):
    rect(7, y, 8, y + 1, key)
    rect(11, y, 22 if key != 'p' else 19, y, 's')
    rect(11, y + 1, 22 if key != 'p' else 19, y + 1, key)

used = sorted({p for row in pixels for p in row})
lines = ['/* XPM */', 'static const char* zelm_xpm[] = {',
         f'"{W} {H} {len(used)} 1",']
lines += [f'"{k} c {PALETTE[k]}",' for k in used]
lines += [f'"{"".join(row)}",' for row in pixels]
lines[-1] = lines[-1].rstrip(',')
lines.append('};')
out = pathlib.Path(__file__).resolve().parent.parent / 'app' / 'zelm.xpm'
out.write_text('\n'.join(lines) + '\n')
print(f'wrote {out} with {len(used)} colours')
