#!/usr/bin/env python3
"""Writes the SVG sources of the torpedo director, its side panel and the
torpedo room (tools/artgen/svg/tdc-*.svg, torp-*.svg).

The dial faces carry many engraved marks, so they are drawn by this script
once and the SVGs are committed as the kit's sources; run it from the
repository root after changing a face:

    python3 tools/layouts/torpedo_art.py

The positions of the dials are the ones tools/layouts/torpedo_layouts.py
places the needles and knobs at (DIALS, PANEL_DIALS, ROOM_DIALS there are
imported from here), in the units of the 1024 x 768 screen.
"""
import math
import os

SVG = os.path.join(os.path.dirname(__file__), "..", "artgen", "svg")

# The director's dials: name -> (cx, cy, radius), 1024 units.
DIALS = {
    "heading": (150, 172, 92),
    "bearing": (395, 172, 92),
    "gyro": (640, 172, 92),
    "timer": (885, 172, 92),
    "range": (150, 418, 92),
    "speed": (395, 418, 92),
    "torpedo": (640, 418, 92),
    "offset": (885, 418, 92),
}
# The side panel's dials, in the panel's own picture (300 x 440).
PANEL_DIALS = {
    "heading": (52, 92, 40),
    "bearing": (150, 92, 40),
    "offset": (248, 92, 40),
    "range": (52, 196, 40),
    "speed": (150, 196, 40),
    "torpedo": (248, 196, 40),
    "timer": (52, 300, 40),
}
# The torpedo room's dials, 1024 units.
ROOM_DIALS = {
    "depth": (760, 150, 80),
    "speed": (920, 150, 62),
    "range": (760, 440, 70),
    "pattern": (920, 440, 62),
}


def header(w, h, comment):
    return [
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<!-- %s -->" % comment,
        '<svg xmlns="http://www.w3.org/2000/svg" width="@W@" height="@H@" viewBox="0 0 %d %d">' % (w, h),
    ]


def point(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + r * math.sin(a), cy - r * math.cos(a)


def dial(cx, cy, r, start, sweep, minor, major, labels, direction=1, full=False):
    """An engraved dial: a bezel, ticks from start over sweep degrees
    (clockwise; direction -1 counter-clockwise), and the labels at the major
    ticks."""
    out = ['<g>']
    out.append('<circle cx="%g" cy="%g" r="%g" fill="@brass-shadow@"/>' % (cx, cy, r + 8))
    out.append('<circle cx="%g" cy="%g" r="%g" fill="@brass@"/>' % (cx, cy, r + 5))
    out.append('<circle cx="%g" cy="%g" r="%g" fill="@enamel@"/>' % (cx, cy, r))
    n = int(round(sweep / minor))
    if full:
        n -= 1
    for i in range(n + 1):
        deg = start + direction * i * minor
        big = i % int(round(major / minor)) == 0
        x0, y0 = point(cx, cy, r - 2, deg)
        x1, y1 = point(cx, cy, r - (r * 0.16 if big else r * 0.08), deg)
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="@engraved@" stroke-width="%g"/>'
                   % (x0, y0, x1, y1, 2.2 if big else 1.0))
    size = max(9, r * 0.15)
    for i, text in enumerate(labels):
        deg = start + direction * i * major
        x, y = point(cx, cy, r * 0.7, deg)
        out.append('<text x="%.1f" y="%.1f" text-anchor="middle" font-family="DejaVu Sans" font-size="%.1f" '
                   'fill="@engraved@">%s</text>' % (x, y + size * 0.36, size, text))
    out.append('<circle cx="%g" cy="%g" r="%g" fill="@bakelite@"/>' % (cx, cy, r * 0.09))
    out.append('</g>')
    return out


def director_dials(table, scale_labels=True):
    d = table
    out = []
    compass = [str(v) for v in range(0, 360, 30)]
    out += dial(*d["heading"], 0, 360, 5, 30, compass, full=True)
    out += dial(*d["bearing"], 0, 360, 5, 30, compass, full=True)
    if "gyro" in d:
        out += dial(*d["gyro"], 0, 360, 5, 30, compass, full=True)
    # 720 s a turn: a minute is 30 degrees.
    out += dial(*d["timer"], 0, 360, 5, 30, [str(m) for m in range(12)], full=True)
    # 0..11000 m over 321 degrees.
    out += dial(*d["range"], 0, 321, 321 / 22, 321 / 11, [str(k) for k in range(12)])
    # 0..55 kn over 324 degrees.
    out += dial(*d["speed"], 0, 324, 324 / 55, 324 / 11, [str(k) for k in range(0, 56, 5)])
    # The torpedo's speed needle turns the other way round.
    out += dial(*d["torpedo"], 0, 324, 324 / 55, 324 / 11, [str(k) for k in range(0, 56, 5)], direction=-1)
    # 7.5 degrees of dial a degree of offset, -24..24.
    offset = [str(v) for v in range(0, 25, 4)]
    out += dial(*d["offset"], 0, 180, 7.5, 30, offset)
    out += dial(*d["offset"], 0, 180, 7.5, 30, [""] + ["-" + v for v in offset[1:]], direction=-1)
    return out


def write(name, lines):
    with open(os.path.join(SVG, name), "w") as f:
        f.write("\n".join(lines + ["</svg>", ""]))


def face():
    lines = header(1024, 768, "The torpedo data computer: black enamel in a brass frame, its eight "
                   "dials engraved (target heading, bearing, gyro, run timer at 720 s a turn; range "
                   "0-11000 m over 321 degrees, target and torpedo speed 0-55 kn over 324, angle "
                   "offset at 7.5 degrees a degree). Needles and knobs are separate pictures.")
    lines.append('<rect x="0" y="0" width="1024" height="768" fill="@bakelite@"/>')
    lines.append('<rect x="8" y="8" width="1008" height="696" rx="14" fill="@brass-shadow@"/>')
    lines.append('<rect x="14" y="14" width="996" height="684" rx="10" fill="@enamel@"/>')
    for y in (300, 548):
        lines.append('<rect x="30" y="%d" width="964" height="3" fill="@brass-shadow@"/>' % y)
    lines += director_dials(DIALS)
    # The ready-light rail and the solution gauge's window.
    lines.append('<rect x="296" y="572" width="376" height="64" rx="8" fill="@brass-shadow@"/>')
    lines.append('<rect x="300" y="576" width="368" height="56" rx="6" fill="@bakelite@"/>')
    lines.append('<rect x="700" y="566" width="30" height="130" rx="4" fill="@brass@"/>')
    lines.append('<rect x="705" y="571" width="20" height="120" fill="@enamel@"/>')
    write("tdc-face.svg", lines)


def tubes(count):
    lines = header(220, 120, "The boat's tube plate: %d tubes, bow tubes at the left, stern at the right." % count)
    lines.append('<rect x="0" y="0" width="220" height="120" rx="8" fill="@brass@"/>')
    lines.append('<rect x="4" y="4" width="212" height="112" rx="6" fill="@enamel@"/>')
    lines.append('<path d="M 16 60 Q 40 28 110 28 L 190 34 Q 206 60 190 86 L 110 92 Q 40 92 16 60 Z" '
                 'fill="none" stroke="@engraved@" stroke-width="2"/>')
    bow = {3: 2, 5: 4, 6: 4}[count]
    stern = count - bow
    for i in range(bow):
        y = 60 + (i - (bow - 1) / 2) * 14
        lines.append('<circle cx="36" cy="%.1f" r="5" fill="@brass-light@"/>' % y)
    for i in range(stern):
        y = 60 + (i - (stern - 1) / 2) * 14
        lines.append('<circle cx="184" cy="%.1f" r="5" fill="@brass-light@"/>' % y)
    write("tdc-tubes%d.svg" % count, lines)


def needles():
    lines = header(800, 200, "The director's hands, each in a 200 x 200 cell turning about its "
                   "centre and pointing up: a brass pointer, a white hand (tinted red for the run "
                   "timers), the boat seen from above, and the gyro needle.")
    c = 100
    # brass pointer
    lines.append('<path d="M %d 12 L %d 100 L %d 100 Z" fill="@brass-light@" stroke="@brass-shadow@"/>' % (c, c - 7, c + 7))
    lines.append('<circle cx="%d" cy="%d" r="12" fill="@brass@"/>' % (c, c))
    # white hand
    lines.append('<path d="M %d 14 L %d 104 L %d 104 Z" fill="@white@"/>' % (300, 295, 305))
    lines.append('<circle cx="300" cy="100" r="8" fill="@white@"/>')
    # the boat from above
    lines.append('<path d="M 500 40 Q 512 70 510 110 Q 508 150 500 162 Q 492 150 490 110 Q 488 70 500 40 Z" '
                 'fill="@engraved@"/>')
    lines.append('<rect x="496" y="88" width="8" height="20" fill="@enamel@"/>')
    # the gyro needle, amber tipped
    lines.append('<path d="M 700 10 L 694 100 L 706 100 Z" fill="@lamp-amber@"/>')
    lines.append('<path d="M 696 100 L 700 130 L 704 100 Z" fill="@engraved@"/>')
    write("tdc-needles.svg", lines)


def lights():
    lines = header(240, 120, "The tube ready lights: six lamps a row, lit green, lit red and unlit.")
    for row, colour in enumerate(("lamp-green", "lamp-red", "lamp-off")):
        for col in range(6):
            x, y = col * 40 + 20, row * 40 + 20
            lines.append('<circle cx="%d" cy="%d" r="18" fill="@brass-shadow@"/>' % (x, y))
            lines.append('<circle cx="%d" cy="%d" r="15" fill="@%s@"/>' % (x, y, colour))
            if row < 2:
                lines.append('<circle cx="%d" cy="%d" r="6" fill="@white@" fill-opacity="0.45"/>' % (x - 4, y - 4))
    write("tdc-lights.svg", lines)


def solution():
    lines = header(20, 240, "The solution gauge's strip: dark above, lit green below; the window "
                   "shows more green the better the solution.")
    lines.append('<rect x="0" y="0" width="20" height="120" fill="@enamel@"/>')
    lines.append('<rect x="0" y="120" width="20" height="120" fill="@lamp-green@"/>')
    for y in range(130, 240, 12):
        lines.append('<rect x="0" y="%d" width="20" height="2" fill="@enamel@"/>' % y)
    write("tdc-solution.svg", lines)


def panel():
    lines = header(300, 440, "The torpedo-data side panel: a brass-framed enamel plate with seven small "
                   "dials (heading, bearing, offset; range, target and torpedo speed; run timer).")
    lines.append('<rect x="0" y="0" width="300" height="440" rx="10" fill="@brass@"/>')
    lines.append('<rect x="5" y="5" width="290" height="430" rx="8" fill="@enamel@"/>')
    lines += director_dials(PANEL_DIALS)
    lines.append('<rect x="104" y="262" width="184" height="34" rx="6" fill="@bakelite@"/>')
    lines.append('<rect x="268" y="306" width="20" height="92" fill="@brass@"/>')
    lines.append('<rect x="272" y="310" width="12" height="84" fill="@enamel@"/>')
    write("tdc-panel.svg", lines)


def room():
    lines = header(1024, 768, "The torpedo room: the tube board on paper at the left, the settings "
                   "instruments on enamel at the right (depth 0-25 m over 307 degrees, speed 0-55 kn "
                   "over 322 counter-clockwise, run range 0-12500 m over 331, pattern leg 0-1600 m "
                   "over 338); the pattern instruments only where @pattern@ is visible.")
    lines.append('<rect x="0" y="0" width="1024" height="768" fill="@bakelite@"/>')
    lines.append('<rect x="8" y="8" width="640" height="696" rx="10" fill="@brass-shadow@"/>')
    lines.append('<rect x="14" y="14" width="628" height="684" rx="8" fill="@paper@"/>')
    for y in range(120, 690, 40):
        lines.append('<rect x="30" y="%d" width="596" height="1" fill="@paper-shadow@"/>' % y)
    lines.append('<rect x="660" y="8" width="356" height="696" rx="10" fill="@brass-shadow@"/>')
    lines.append('<rect x="666" y="14" width="344" height="684" rx="8" fill="@enamel@"/>')
    cx, cy, r = ROOM_DIALS["depth"]
    lines += dial(cx, cy, r, 0, 307, 307 / 25, 307 / 5, [str(v) for v in range(0, 26, 5)])
    cx, cy, r = ROOM_DIALS["speed"]
    lines += dial(cx, cy, r, 0, 322, 322 / 55, 322 / 11, [str(v) for v in range(0, 56, 10)], direction=-1)
    lines.append('<g visibility="@pattern@">')
    lines.append('<rect x="676" y="330" width="324" height="200" rx="8" fill="@bakelite@"/>')
    cx, cy, r = ROOM_DIALS["range"]
    lines += dial(cx, cy, r, 0, 331, 331 / 25, 331 / 5, ["0", "2.5", "5", "7.5", "10", "12.5"])
    cx, cy, r = ROOM_DIALS["pattern"]
    lines += dial(cx, cy, r, 0, 338, 338 / 16, 338 / 4, ["0", "400", "800", "1200", "1600"])
    lines.append('</g>')
    write("torp-room.svg", lines)


if __name__ == "__main__":
    face()
    for n in (3, 5, 6):
        tubes(n)
    needles()
    lights()
    solution()
    panel()
    room()
