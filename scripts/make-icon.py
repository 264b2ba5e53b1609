#!/usr/bin/env python3
"""make-icon.py GRID OUT: writes a 32x32, 16-colour Windows icon from a letter grid.

GRID holds 32 lines of 32 letters, one letter a pixel; lines starting with '#' are
comments. '.' is transparent, the other letters name the 16 standard colours (see
PALETTE). On a bad grid the script names the line and column and writes nothing.
"""
import struct
import sys

SIZE = 32
# Letter -> (index, (red, green, blue)) in the standard 16-colour palette.
PALETTE = {
    'k': (0, (0, 0, 0)), 'r': (1, (128, 0, 0)), 'g': (2, (0, 128, 0)),
    'y': (3, (128, 128, 0)), 'b': (4, (0, 0, 128)), 'm': (5, (128, 0, 128)),
    'c': (6, (0, 128, 128)), 's': (7, (192, 192, 192)), 'd': (8, (128, 128, 128)),
    'R': (9, (255, 0, 0)), 'G': (10, (0, 255, 0)), 'Y': (11, (255, 255, 0)),
    'B': (12, (0, 0, 255)), 'M': (13, (255, 0, 255)), 'C': (14, (0, 255, 255)),
    'W': (15, (255, 255, 255)),
}
TRANSPARENT = '.'


def read_grid(path):
    rows = []
    with open(path, encoding='ascii') as grid:
        for number, line in enumerate(grid, 1):
            line = line.rstrip('\n')
            if line.startswith('#'):
                continue
            if len(line) != SIZE:
                sys.exit(f'{path}:{number}: expected {SIZE} letters, found {len(line)}')
            for column, letter in enumerate(line, 1):
                if letter != TRANSPARENT and letter not in PALETTE:
                    sys.exit(f'{path}:{number}:{column}: unknown colour letter {letter!r}')
            rows.append(line)
    if len(rows) != SIZE:
        sys.exit(f'{path}: expected {SIZE} rows, found {len(rows)}')
    return rows


def icon_bytes(rows):
    palette = bytearray(4 * 16)
    for index, (red, green, blue) in PALETTE.values():
        palette[4 * index:4 * index + 4] = bytes((blue, green, red, 0))
    colours = bytearray()  # 4 bits a pixel, rows bottom-up, 16 bytes a row
    mask = bytearray()  # 1 bit a pixel (1 = transparent), rows bottom-up, 4 bytes a row
    for row in reversed(rows):
        indices = [0 if c == TRANSPARENT else PALETTE[c][0] for c in row]
        colours += bytes((indices[i] << 4) | indices[i + 1] for i in range(0, SIZE, 2))
        bits = ''.join('1' if c == TRANSPARENT else '0' for c in row)
        mask += int(bits, 2).to_bytes(SIZE // 8, 'big')
    # The image's header counts the colour rows and the mask rows together: height 64.
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, 2 * SIZE, 1, 4, 0,
                         len(colours) + len(mask), 0, 0, 16, 0)
    image = header + palette + colours + mask
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data = icon_bytes(read_grid(sys.argv[1]))
    with open(sys.argv[2], 'wb') as out:
        out.write(data)


if __name__ == '__main__':
    main()
