#!/usr/bin/env python3
"""Writes the scales of the look-out stations as SVG sources of the art kit.

The periscope, bridge and UZO read their bearings and tilt off dial strips
that scroll under a fixed index; where each mark lies follows from the
strip's value formula, so the scales are laid out here rather than by hand.
Run it from the repository root after changing a scale:

    python3 tools/artgen/lookout_strips.py

and commit tools/artgen/svg with it. The window each strip shows is given by
the layouts (tools/layouts/lookout_layouts.py); both must agree.
"""
import os

SVG = os.path.join(os.path.dirname(__file__), "svg")

# The bearing strips: 360 degrees at 4 units a degree, seen through a window
# 300 units long whose centre is the index, so degree b lies at 4b + 150.
BEARING_LENGTH = 1440
BEARING_WINDOW = 300

# The periscope's bearing strips at 4x: the same window over four times the
# scale, 16 units a degree, so that the 19 degrees it shows are about the
# field of the magnified view. The 5760 units are laid in two rows of 2880,
# the strip's two pieces, to keep the picture within small textures.
BEARING4X_SCALE = 16
BEARING4X_LENGTH = 360 * BEARING4X_SCALE
BEARING4X_ROW = BEARING4X_LENGTH // 2

# The periscope's tilt strip (vertical): a window 300 units long, the strip's
# value from 0 (70 degrees up) to the station's pitch scale 0.7619 (15 down)
# over 600 units of travel, so elevation e lies at 150 + 0.7619 x 600 x
# (70 - e) / 85.
PERI_TILT_LENGTH = 900
PERI_TILT_WINDOW = 300
PERI_TILT_SCALE = 0.7619

# The tilt strips of the bridge and the UZO (horizontal, wrapping): a level
# view at a quarter of the strip, 85 degrees of tilt over half of it, seen
# through a window 240 units long: elevation e lies at 640 (e + 42.5) / 170
# + 120, and the strip repeats every 170 degrees.
TILT_LENGTH = 640
TILT_WINDOW = 240


def header(comment, w, h):
    return [
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<!-- %s\n     Written by tools/artgen/lookout_strips.py. -->" % comment,
        '<svg xmlns="http://www.w3.org/2000/svg" width="@W@" height="@H@" viewBox="0 0 %d %d">' % (w, h),
        '  <rect x="0" y="0" width="%d" height="%d" fill="@enamel@"/>' % (w, h),
    ]


def write(name, lines):
    lines.append("</svg>")
    with open(os.path.join(SVG, name), "w") as f:
        f.write("\n".join(lines) + "\n")


def bearing_strip():
    w, h = BEARING_LENGTH, 28
    out = header("The bearing scale of the look-out stations: 360 degrees, a tick every 5,\n"
                 "     numbers every 30 with the cardinal points.", w, h)
    out.append('  <g stroke="@engraved@" stroke-width="1.5">')
    for b in range(0, 360, 5):
        x = (4 * b + BEARING_WINDOW // 2) % w
        tall = 10 if b % 10 == 0 else 5
        for dx in (-w, 0, w):
            if 0 <= x + dx <= w:
                out.append('    <line x1="%g" y1="%d" x2="%g" y2="%d"/>' % (x + dx, h, x + dx, h - tall))
    out.append("  </g>")
    names = {0: "N", 90: "E", 180: "S", 270: "W"}
    out.append('  <g font-family="Courier Prime" font-weight="bold" font-size="14" fill="@engraved@" '
               'text-anchor="middle">')
    for b in range(0, 360, 30):
        x = (4 * b + BEARING_WINDOW // 2) % w
        label = names.get(b, "%03d" % b)
        for dx in (-w, 0, w):
            if -20 <= x + dx <= w + 20:
                out.append('    <text x="%g" y="14">%s</text>' % (x + dx, label))
    out.append("  </g>")
    write("bearing-strip.svg", out)


def bearing_strip_4x():
    row, h = BEARING4X_ROW, 28
    out = header("The periscope's bearing scale at 4x: 360 degrees at 16 units a degree in\n"
                 "     two rows, a tick every degree, numbers every 5 with the cardinal points.",
                 row, 2 * h)
    names = {0: "N", 90: "E", 180: "S", 270: "W"}
    out.append("  <defs>")
    for r in range(2):
        out.append('    <clipPath id="row%d"><rect x="%d" y="0" width="%d" height="%d"/></clipPath>'
                   % (r, r * row, row, h))
    out.append("  </defs>")
    for r in range(2):
        # Each row is the strip from r x 2880 on; a mark near a row's end is
        # drawn in both rows and cut at their edges.
        out.append('  <g clip-path="url(#row%d)" transform="translate(%d,%d)">' % (r, -r * row, r * h))
        out.append('    <g stroke="@engraved@" stroke-width="1.5">')
        for b in range(360):
            x = (BEARING4X_SCALE * b + BEARING_WINDOW // 2) % BEARING4X_LENGTH
            tall = 10 if b % 10 == 0 else (7 if b % 5 == 0 else 4)
            for dx in (-BEARING4X_LENGTH, 0, BEARING4X_LENGTH):
                if r * row - 2 <= x + dx <= (r + 1) * row + 2:
                    out.append('      <line x1="%g" y1="%d" x2="%g" y2="%d"/>' % (x + dx, h, x + dx, h - tall))
        out.append("    </g>")
        out.append('    <g font-family="Courier Prime" font-weight="bold" font-size="14" fill="@engraved@" '
                   'text-anchor="middle">')
        for b in range(0, 360, 5):
            x = (BEARING4X_SCALE * b + BEARING_WINDOW // 2) % BEARING4X_LENGTH
            label = names.get(b, "%03d" % b)
            for dx in (-BEARING4X_LENGTH, 0, BEARING4X_LENGTH):
                if r * row - 30 <= x + dx <= (r + 1) * row + 30:
                    out.append('      <text x="%g" y="14">%s</text>' % (x + dx, label))
        out.append("    </g>")
        out.append("  </g>")
    write("bearing-strip-4x.svg", out)


def peri_tilt():
    w, h = 28, PERI_TILT_LENGTH
    out = header("The periscope's tilt scale: 70 degrees up to 15 down, a tick every 5,\n"
                 "     numbers every 10.", w, h)
    travel = PERI_TILT_SCALE * (PERI_TILT_LENGTH - PERI_TILT_WINDOW)

    def y(e):
        return PERI_TILT_WINDOW / 2 + travel * (70 - e) / 85.0

    out.append('  <g stroke="@engraved@" stroke-width="1.5">')
    for e in range(-15, 71, 5):
        tall = 10 if e % 10 == 0 else 5
        out.append('    <line x1="%d" y1="%.1f" x2="%d" y2="%.1f"/>' % (w - tall, y(e), w, y(e)))
    out.append('    <line x1="0" y1="%.1f" x2="%d" y2="%.1f" stroke="@brass-light@"/>' % (y(0), w, y(0)))
    out.append("  </g>")
    out.append('  <g font-family="Courier Prime" font-weight="bold" font-size="11" fill="@engraved@">')
    for e in range(-10, 71, 10):
        out.append('    <text x="1" y="%.1f">%d</text>' % (y(e) + 4, e))
    out.append("  </g>")
    write("peri-tilt.svg", out)


def tilt_strip():
    w, h = TILT_LENGTH, 28
    out = header("The tilt scale of the bridge and the UZO: elevation rising to the right,\n"
                 "     a tick every 5 degrees, numbers every 15; it repeats every 170.", w, h)

    def x(e):
        return (TILT_LENGTH * (e + 42.5) / 170.0 + TILT_WINDOW / 2) % w

    out.append('  <g stroke="@engraved@" stroke-width="1.5">')
    for e in range(-85, 86, 5):
        tall = 10 if e % 15 == 0 else 5
        out.append('    <line x1="%.1f" y1="%d" x2="%.1f" y2="%d"/>' % (x(e), h, x(e), h - tall))
    out.append("  </g>")
    out.append('  <g font-family="Courier Prime" font-weight="bold" font-size="13" fill="@engraved@" '
               'text-anchor="middle">')
    for e in range(-75, 76, 15):
        for dx in (-w, 0, w):
            px = x(e) + dx
            if -20 <= px <= w + 20:
                out.append('    <text x="%.1f" y="14">%d</text>' % (px, e))
    out.append("  </g>")
    write("tilt-strip.svg", out)


def main():
    bearing_strip()
    bearing_strip_4x()
    peri_tilt()
    tilt_strip()


if __name__ == "__main__":
    main()
