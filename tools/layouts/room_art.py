#!/usr/bin/env python3
"""Writes the SVG sources of the captain's quarters and the radio room
(tools/artgen/svg/capt-*.svg, radio-*.svg).

The rooms carry many small parts (rivets, pipes, knobs, scales), so they are
drawn by this script once and the SVGs are committed as the kit's sources;
run it from the repository root after changing a room:

    python3 tools/layouts/room_art.py

The places the layouts put their controls on are given here (QUARTERS,
RADIO) and imported by tools/layouts/room_layouts.py, in the units of the
1024 x 768 screen; the rooms end 56 pixels above its foot, where the message
log strip runs.
"""
import math
import os

SVG = os.path.join(os.path.dirname(__file__), "..", "artgen", "svg")

ROOM_W, ROOM_H = 1024, 712

# The captain's quarters: what the player clicks (l, t, r, b).
QUARTERS = {
    "calendar": (430, 150, 570, 320),  # the closed calendar on the bulkhead
    "logbook": (748, 430, 892, 512),  # the war diary on the desk
}
# The open calendar's sheet (its day grid 14, 46 from its corner, 325 x 294).
CAL_W, CAL_H = 352, 356
# Its close mark: the middle of the brass stud at the header's right.
CAL_CLOSE = (CAL_W - 24, 20)
# The captain info pop-up's card.
INFO_W, INFO_H = 136, 136

# The radio room: the signal log (list), the message pad (the selected
# message's text) and the report board of the sent page (l, t, r, b).
RADIO = {
    "log": (504, 100, 976, 290),
    "pad": (504, 352, 976, 684),
    "board": (488, 316, 992, 700),
}


def header(w, h, comment):
    return ['<?xml version="1.0" encoding="UTF-8"?>',
            "<!-- %s Written by tools/layouts/room_art.py. -->" % comment,
            '<svg xmlns="http://www.w3.org/2000/svg" width="@W@" height="@H@" viewBox="0 0 %d %d">' % (w, h)]


def write(name, lines):
    with open(os.path.join(SVG, name), "w") as f:
        f.write("\n".join(lines + ["</svg>", ""]))


# ---------------------------------------------------------------- shared parts

def defs():
    """Gradients every room uses: brass and steel sheens, a lamp's glow."""
    return ['<defs>',
            '<linearGradient id="brassV" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="@brass-light@"/><stop offset="0.45" stop-color="@brass@"/>'
            '<stop offset="1" stop-color="@brass-shadow@"/></linearGradient>',
            '<linearGradient id="brassH" x1="0" y1="0" x2="1" y2="0">'
            '<stop offset="0" stop-color="@brass-shadow@"/><stop offset="0.5" stop-color="@brass-light@"/>'
            '<stop offset="1" stop-color="@brass-shadow@"/></linearGradient>',
            '<radialGradient id="brassDome" cx="0.35" cy="0.3" r="0.8">'
            '<stop offset="0" stop-color="@brass-light@"/><stop offset="0.6" stop-color="@brass@"/>'
            '<stop offset="1" stop-color="@brass-shadow@"/></radialGradient>',
            '<linearGradient id="pipe" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="@steel-shadow@"/><stop offset="0.35" stop-color="@steel-light@"/>'
            '<stop offset="1" stop-color="@steel-shadow@"/></linearGradient>',
            '<linearGradient id="pipeV" x1="0" y1="0" x2="1" y2="0">'
            '<stop offset="0" stop-color="@steel-shadow@"/><stop offset="0.35" stop-color="@steel-light@"/>'
            '<stop offset="1" stop-color="@steel-shadow@"/></linearGradient>',
            '<linearGradient id="steelFace" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="@steel-light@"/><stop offset="1" stop-color="@steel@"/></linearGradient>',
            '<radialGradient id="knob" cx="0.4" cy="0.35" r="0.7">'
            '<stop offset="0" stop-color="@bakelite-light@"/><stop offset="1" stop-color="@bakelite@"/>'
            '</radialGradient>',
            '<radialGradient id="glowAmber" cx="0.5" cy="0.5" r="0.5">'
            '<stop offset="0" stop-color="@lamp-amber@" stop-opacity="0.55"/>'
            '<stop offset="1" stop-color="@lamp-amber@" stop-opacity="0"/></radialGradient>',
            '<radialGradient id="glowRed" cx="0.5" cy="0.5" r="0.5">'
            '<stop offset="0" stop-color="@lamp-red@" stop-opacity="0.6"/>'
            '<stop offset="1" stop-color="@lamp-red@" stop-opacity="0"/></radialGradient>',
            '<linearGradient id="shade" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="@enamel@" stop-opacity="0.55"/>'
            '<stop offset="1" stop-color="@enamel@" stop-opacity="0"/></linearGradient>',
            '<linearGradient id="paperShade" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="@paper-shadow@" stop-opacity="0"/>'
            '<stop offset="1" stop-color="@paper-shadow@" stop-opacity="0.55"/></linearGradient>',
            '<radialGradient id="vignette" cx="0.5" cy="0.45" r="0.75">'
            '<stop offset="0.45" stop-color="@enamel@" stop-opacity="0"/>'
            '<stop offset="1" stop-color="@enamel@" stop-opacity="0.6"/></radialGradient>',
            '</defs>']


def paper(x, y, w, h, rx=0, extra=""):
    """A sheet of paper, shading a little toward its foot."""
    return [rect(x, y, w, h, "@paper@", rx, extra), rect(x, y, w, h, "url(#paperShade)", rx)]


def rect(x, y, w, h, fill, rx=0, extra=""):
    """A rectangle; rx may be left out before the extra attributes."""
    if isinstance(rx, str):
        rx, extra = 0, rx
    r = ' rx="%g"' % rx if rx else ""
    return '<rect x="%g" y="%g" width="%g" height="%g"%s fill="%s"%s/>' % (x, y, w, h, r, fill, extra)


def screw(cx, cy, r=3.5, angle=35):
    a = math.radians(angle)
    dx, dy = math.cos(a) * (r - 1), math.sin(a) * (r - 1)
    return ['<circle cx="%g" cy="%g" r="%g" fill="url(#brassDome)" stroke="@brass-shadow@" stroke-width="0.8"/>'
            % (cx, cy, r),
            '<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="@brass-shadow@" stroke-width="1.1"/>'
            % (cx - dx, cy - dy, cx + dx, cy + dy)]


def rivets(x0, y0, x1, y1, step, r=2.6, fill="@steel-light@"):
    n = max(1, int(round(math.hypot(x1 - x0, y1 - y0) / step)))
    out = []
    for i in range(n + 1):
        x = x0 + (x1 - x0) * i / n
        y = y0 + (y1 - y0) * i / n
        out.append('<circle cx="%.1f" cy="%.1f" r="%g" fill="%s"/>' % (x, y, r, fill))
        out.append('<circle cx="%.1f" cy="%.1f" r="%g" fill="@white@" fill-opacity="0.35"/>'
                   % (x - r * 0.3, y - r * 0.3, r * 0.45))
    return out


def plate(x, y, w, h, face="url(#steelFace)", rx=6, screws=True):
    """A face plate of an instrument in a brass-edged frame."""
    out = [rect(x - 3, y - 3, w + 6, h + 6, "@brass-shadow@", rx + 2),
           rect(x, y, w, h, face, rx),
           rect(x, y, w, h, "none", rx, ' stroke="@white@" stroke-opacity="0.18" stroke-width="1.5"')]
    if screws:
        for sx, sy in ((x + 9, y + 9), (x + w - 9, y + 9), (x + 9, y + h - 9), (x + w - 9, y + h - 9)):
            out += screw(sx, sy)
    return out


def knob(cx, cy, r, pointer=True, angle=-40):
    out = ['<circle cx="%g" cy="%g" r="%g" fill="@enamel@" fill-opacity="0.45"/>' % (cx + 2, cy + 3, r),
           '<circle cx="%g" cy="%g" r="%g" fill="url(#knob)" stroke="@enamel@" stroke-width="1"/>' % (cx, cy, r)]
    for i in range(12):
        a = math.radians(i * 30)
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="@enamel@" stroke-width="1" '
                   'stroke-opacity="0.6"/>' % (cx + math.sin(a) * r * 0.82, cy - math.cos(a) * r * 0.82,
                                               cx + math.sin(a) * r, cy - math.cos(a) * r))
    out.append('<circle cx="%g" cy="%g" r="%g" fill="@bakelite-light@"/>' % (cx, cy, r * 0.55))
    if pointer:
        a = math.radians(angle)
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="@engraved@" stroke-width="2" '
                   'stroke-linecap="round"/>' % (cx + math.sin(a) * r * 0.2, cy - math.cos(a) * r * 0.2,
                                                 cx + math.sin(a) * r * 0.8, cy - math.cos(a) * r * 0.8))
    return out


def meter(cx, cy, r, value=0.35, label_ticks=5):
    """A round moving-coil meter: brass bezel, enamel face, an arc scale."""
    out = ['<circle cx="%g" cy="%g" r="%g" fill="@brass-shadow@"/>' % (cx, cy, r + 5),
           '<circle cx="%g" cy="%g" r="%g" fill="url(#brassDome)"/>' % (cx, cy, r + 3),
           '<circle cx="%g" cy="%g" r="%g" fill="@enamel@"/>' % (cx, cy, r)]
    for i in range(21):
        a = math.radians(-60 + i * 6)
        big = i % label_ticks == 0
        r0, r1 = r * 0.82, r * (0.64 if big else 0.72)
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="@engraved@" stroke-width="%g"/>'
                   % (cx + math.sin(a) * r0, cy + r * 0.25 - math.cos(a) * r0,
                      cx + math.sin(a) * r1, cy + r * 0.25 - math.cos(a) * r1, 1.6 if big else 0.8))
    a = math.radians(-60 + 120 * value)
    out.append('<line x1="%g" y1="%g" x2="%.1f" y2="%.1f" stroke="@lamp-amber@" stroke-width="1.6"/>'
               % (cx, cy + r * 0.25, cx + math.sin(a) * r * 0.8, cy + r * 0.25 - math.cos(a) * r * 0.8))
    out.append('<circle cx="%g" cy="%g" r="%g" fill="@brass@"/>' % (cx, cy + r * 0.25, r * 0.09))
    out.append('<path d="M %g %g A %g %g 0 0 1 %g %g" fill="none" stroke="@white@" stroke-opacity="0.18" '
               'stroke-width="%g"/>' % (cx - r * 0.7, cy - r * 0.45, r, r, cx + r * 0.5, cy - r * 0.75, r * 0.12))
    return out


def lamp(cx, cy, r, colour, lit=True):
    out = ['<circle cx="%g" cy="%g" r="%g" fill="@brass-shadow@"/>' % (cx, cy, r + 3),
           '<circle cx="%g" cy="%g" r="%g" fill="@%s@"/>' % (cx, cy, r, colour if lit else "lamp-off")]
    if lit:
        out.append('<circle cx="%g" cy="%g" r="%g" fill="url(#glow%s)"/>'
                   % (cx, cy, r * 3.2, "Red" if colour == "lamp-red" else "Amber"))
        out.append('<circle cx="%g" cy="%g" r="%g" fill="@white@" fill-opacity="0.5"/>'
                   % (cx - r * 0.35, cy - r * 0.35, r * 0.3))
    return out


def toggle(cx, cy, up=True):
    return ['<circle cx="%g" cy="%g" r="7" fill="url(#brassDome)" stroke="@brass-shadow@"/>' % (cx, cy),
            '<rect x="%g" y="%g" width="4" height="14" rx="2" fill="@steel-light@" stroke="@steel-shadow@" '
            'stroke-width="0.6"/>' % (cx - 2, cy - 14 if up else cy)]


def pipe_h(x0, x1, y, r, flanges=()):
    out = [rect(x0, y - r, x1 - x0, 2 * r, "url(#pipe)")]
    for fx in flanges:
        out.append(rect(fx - 4, y - r - 3, 8, 2 * r + 6, "url(#brassV)", 1))
    return out


def pipe_v(x, y0, y1, r, flanges=()):
    out = [rect(x - r, y0, 2 * r, y1 - y0, "url(#pipeV)")]
    for fy in flanges:
        out.append(rect(x - r - 3, fy - 4, 2 * r + 6, 8, "url(#brassH)", 1))
    return out


def valve_wheel(cx, cy, r):
    out = ['<circle cx="%g" cy="%g" r="%g" fill="none" stroke="@lamp-red@" stroke-width="%g"/>'
           % (cx, cy, r, r * 0.22)]
    for i in range(5):
        a = math.radians(i * 72)
        out.append('<line x1="%g" y1="%g" x2="%.1f" y2="%.1f" stroke="@lamp-red@" stroke-width="%g"/>'
                   % (cx, cy, cx + math.sin(a) * r, cy - math.cos(a) * r, r * 0.16))
    out.append('<circle cx="%g" cy="%g" r="%g" fill="url(#brassDome)"/>' % (cx, cy, r * 0.28))
    return out


def wood(x, y, w, h, vertical=False, rx=0):
    """A veneered panel: the light wood with darker grain."""
    out = [rect(x, y, w, h, "@bakelite-light@", rx)]
    n = int((w if vertical else h) / 9)
    for i in range(1, n):
        if vertical:
            gx = x + i * w / n
            out.append('<path d="M %.1f %g Q %.1f %.1f %.1f %g" fill="none" stroke="@bakelite@" '
                       'stroke-opacity="0.45" stroke-width="1"/>'
                       % (gx, y, gx + (3 if i % 2 else -3), y + h / 2, gx, y + h))
        else:
            gy = y + i * h / n
            out.append('<path d="M %g %.1f Q %.1f %.1f %g %.1f" fill="none" stroke="@bakelite@" '
                       'stroke-opacity="0.45" stroke-width="1"/>'
                       % (x, gy, x + w / 2, gy + (3 if i % 2 else -3), x + w, gy))
    return out


def hull(cols):
    """The pressure hull behind a room: painted plating with its frames,
    the curve of the deckhead and the cable runs along it."""
    out = [rect(0, 0, ROOM_W, ROOM_H, "@paper-shadow@")]
    # the deckhead curving down at both sides
    out.append('<path d="M 0 0 L %d 0 L %d 120 Q %d 40 %d 40 L 140 40 Q 0 40 0 120 Z" fill="@steel-light@"/>'
               % (ROOM_W, ROOM_W, ROOM_W, ROOM_W - 140))
    out.append(rect(0, 0, ROOM_W, 40, "url(#shade)"))
    # frames (ribs) of the hull at equal spacing, riveted
    for x in cols:
        out.append(rect(x - 7, 36, 14, ROOM_H - 36, "@steel-light@"))
        out.append(rect(x + 4, 36, 3, ROOM_H - 36, "@steel@"))
        out += rivets(x, 60, x, ROOM_H - 20, 34, 2.2, "@steel@")
    # cable runs and pipes under the deckhead
    out += pipe_h(0, ROOM_W, 18, 7, flanges=(180, 520, 860))
    out += pipe_h(0, ROOM_W, 34, 4)
    for i in range(7):
        out.append(rect(0, 44 + i * 3, ROOM_W, 1.6, "@ink@", ' fill-opacity="0.55"'))
    for x in range(60, ROOM_W, 150):
        out.append(rect(x, 42, 6, 24, "@steel-shadow@"))
    return out


def deck_plates(y):
    out = [rect(0, y, ROOM_W, ROOM_H - y, "@steel-shadow@"),
           rect(0, y, ROOM_W, 4, "@steel@")]
    for x in range(0, ROOM_W, 128):
        out.append(rect(x, y, 2, ROOM_H - y, "@enamel@", ' fill-opacity="0.5"'))
    # the raised diamond pattern of the plates
    for yy in range(y + 10, ROOM_H, 14):
        for xx in range((yy // 14 % 2) * 14, ROOM_W, 28):
            out.append('<path d="M %d %d l 5 -2 l 5 2 l -5 2 Z" fill="@steel@"/>' % (xx, yy))
    return out


def caged_lamp(cx, cy, lit_colour="lamp-amber"):
    out = ['<circle cx="%g" cy="%g" r="60" fill="url(#glow%s)"/>'
           % (cx, cy + 10, "Red" if lit_colour == "lamp-red" else "Amber"),
           rect(cx - 14, cy - 16, 28, 8, "url(#brassV)", 2),
           '<ellipse cx="%g" cy="%g" rx="12" ry="15" fill="@%s@" fill-opacity="0.85"/>' % (cx, cy + 6, lit_colour)]
    for dx in (-10, -4, 4, 10):
        out.append('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="@brass-shadow@" stroke-width="1.6"/>'
                   % (cx + dx * 0.7, cy - 8, cx + dx, cy + 20))
    out.append('<path d="M %g %g Q %g %g %g %g" fill="none" stroke="@brass-shadow@" stroke-width="2"/>'
               % (cx - 12, cy + 20, cx, cy + 28, cx + 12, cy + 20))
    return out


# ---------------------------------------------------------------- the quarters

def calendar_on_wall(l, t, r, b):
    w, h = r - l, b - t
    out = ['<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="@ink@" stroke-width="1.2"/>' % (l + w / 2, t - 18, l + 20, t),
           '<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="@ink@" stroke-width="1.2"/>' % (l + w / 2, t - 18, r - 20, t),
           '<circle cx="%g" cy="%g" r="3.5" fill="url(#brassDome)"/>' % (l + w / 2, t - 18),
           rect(l + 5, t + 6, w, h, "@enamel@", 0, ' fill-opacity="0.35"')]
    out += paper(l, t, w, h)
    out += [rect(l, t, w, 34, "@red-ink@"),
           rect(l, t + 34, w, 2, "@ink@", 0, ' fill-opacity="0.4"')]
    # the month's grid seen from across the room
    gx, gy, cw, ch = l + 10, t + 46, (w - 20) / 7.0, (h - 56) / 6.0
    for row in range(6):
        for col in range(7):
            x, y = gx + col * cw, gy + row * ch
            out.append(rect(x + 1, y + 1, cw - 2, ch - 2, "none", 0,
                            ' stroke="@paper-shadow@" stroke-width="0.8"'))
            if row * 7 + col < 34 and row * 7 + col > 2:
                out.append(rect(x + 3, y + 3, 5, 3, "@red-ink@" if col == 0 else "@ink@", 0,
                                ' fill-opacity="0.7"'))
    # a few days crossed off in red pencil
    for k in range(3, 12):
        x, y = gx + (k % 7) * cw, gy + (k // 7) * ch
        out.append('<path d="M %.1f %.1f L %.1f %.1f M %.1f %.1f L %.1f %.1f" stroke="@red-ink@" '
                   'stroke-width="1.4"/>' % (x + 3, y + 3, x + cw - 3, y + ch - 3, x + cw - 3, y + 3, x + 3, y + ch - 3))
    # the sheets of the months gone, torn off at the top
    for i in range(5):
        out.append(rect(l + 6 + i * 26, t - 3, 14, 4, "@paper@", 0, ' stroke="@paper-shadow@" stroke-width="0.6"'))
    return out


def photo(x, y, w, h):
    out = [rect(x + 4, y + 5, w, h, "@enamel@", 2, ' fill-opacity="0.35"'),
           rect(x, y, w, h, "url(#brassV)", 2),
           rect(x + 6, y + 6, w - 12, h - 12, "@paper@"),
           rect(x + 10, y + 10, w - 20, h - 20, "@steel-shadow@")]
    # a boat alongside at the quay, in the grey of an old print
    cx, cy = x + w / 2, y + h * 0.62
    out.append(rect(x + 10, cy, w - 20, y + h - 10 - cy, "@steel@"))
    out.append('<path d="M %g %g L %g %g L %g %g L %g %g Z" fill="@steel-light@"/>'
               % (x + 16, cy, x + w - 16, cy, x + w - 24, cy + 8, x + 22, cy + 8))
    out.append(rect(cx - 6, cy - 16, 14, 16, "@steel-light@"))
    out.append(rect(cx - 1, cy - 28, 2, 12, "@steel-light@"))
    return out


def barometer(cx, cy, r):
    out = ['<circle cx="%g" cy="%g" r="%g" fill="@enamel@" fill-opacity="0.35"/>' % (cx + 3, cy + 4, r + 6),
           '<circle cx="%g" cy="%g" r="%g" fill="url(#brassDome)"/>' % (cx, cy, r + 6),
           '<circle cx="%g" cy="%g" r="%g" fill="@paper@"/>' % (cx, cy, r)]
    for i in range(41):
        a = math.radians(-135 + i * 6.75)
        big = i % 5 == 0
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="@ink@" stroke-width="%g"/>'
                   % (cx + math.sin(a) * r * 0.92, cy - math.cos(a) * r * 0.92,
                      cx + math.sin(a) * r * (0.76 if big else 0.84), cy - math.cos(a) * r * (0.76 if big else 0.84),
                      1.3 if big else 0.6))
    a = math.radians(20)
    out.append('<line x1="%g" y1="%g" x2="%.1f" y2="%.1f" stroke="@ink@" stroke-width="2"/>'
               % (cx, cy, cx + math.sin(a) * r * 0.75, cy - math.cos(a) * r * 0.75))
    a = math.radians(5)
    out.append('<line x1="%g" y1="%g" x2="%.1f" y2="%.1f" stroke="@brass-shadow@" stroke-width="1.5"/>'
               % (cx, cy, cx + math.sin(a) * r * 0.7, cy - math.cos(a) * r * 0.7))
    out.append('<circle cx="%g" cy="%g" r="3" fill="@brass@"/>' % (cx, cy))
    return out


def bunk():
    out = []
    # the bunk's wooden side and the mattress with its grey blanket
    out += wood(20, 380, 310, 36)
    out.append(rect(20, 380, 310, 3, "@bakelite@"))
    # the mattress, the pillow at the head and the grey blanket with its
    # two dark bands, its sheet turned back over it
    out.append('<path d="M 28 300 Q 30 286 46 286 L 318 286 Q 330 288 330 300 L 330 380 L 28 380 Z" '
               'fill="@paper-shadow@"/>')
    out.append('<path d="M 28 292 L 240 296 L 240 380 L 28 380 Z" fill="@steel@"/>')
    for x in (62, 86):
        out.append(rect(x, 293, 10, 87, "@steel-shadow@"))
    out.append('<path d="M 226 296 Q 234 330 228 380 L 246 380 Q 254 330 244 296 Z" fill="@paper@"/>')
    for y in (318, 344):
        out.append('<path d="M 30 %d Q 130 %d 226 %d" fill="none" stroke="@steel-shadow@" stroke-opacity="0.5"/>'
                   % (y, y + 6, y + 2))
    out.append('<path d="M 256 300 Q 258 274 284 274 L 312 276 Q 328 282 326 300 Z" fill="@paper@" '
               'stroke="@paper-shadow@"/>')
    # the reading lamp over the bunk
    out.append(rect(246, 196, 30, 8, "url(#brassV)", 2))
    out.append('<path d="M 252 204 L 270 204 L 278 226 L 244 226 Z" fill="url(#brassV)"/>')
    out.append('<path d="M 244 226 L 278 226 L 306 284 L 214 284 Z" fill="@lamp-amber@" fill-opacity="0.12"/>')
    out += wood(20, 416, 310, 120)
    for x in (28, 182):
        out.append(rect(x, 426, 140, 100, "none", 3, ' stroke="@bakelite@" stroke-width="3"'))
        out += screw(x + 70, 476, 4)
    out.append(rect(20, 536, 310, 8, "@bakelite@"))
    return out


def curtain():
    """The green curtain that shuts the captain's nook off the passage,
    drawn half open on its rail."""
    out = [rect(0, 72, 360, 8, "url(#brassV)", 3)]
    folds = [(0, 34), (34, 30), (64, 26), (90, 22)]
    for i, (x, w) in enumerate(folds):
        out.append('<path d="M %d 80 L %d 80 Q %d 300 %d 560 L %d 560 Q %d 300 %d 80 Z" fill="@curtain@"/>'
                   % (x, x + w, x + w + 6, x + w - 4, x - 6, x - 4, x))
        out.append('<path d="M %d 82 Q %d 320 %d 558" fill="none" stroke="@curtain-shadow@" stroke-width="%d"/>'
                   % (x + w - 6, x + w - 2, x + w - 10, max(4, w // 4)))
        out.append('<path d="M %d 82 Q %d 320 %d 558" fill="none" stroke="@white@" stroke-opacity="0.12" '
                   'stroke-width="3"/>' % (x + 8, x + 10, x + 4))
    for x in range(8, 116, 14):
        out.append('<circle cx="%d" cy="76" r="5" fill="none" stroke="@brass-shadow@" stroke-width="2"/>' % x)
    return out


def desk():
    out = []
    # the locker below the fold-down desk
    out += wood(700, 520, 300, 80, vertical=True)
    out.append(rect(700, 520, 300, 4, "@bakelite@"))
    for x in (712, 856):
        out.append(rect(x, 532, 132, 60, "none", 3, ' stroke="@bakelite@" stroke-width="3"'))
        out.append(rect(x + 58, 556, 16, 6, "url(#brassV)", 2))
    # the desk top and its front edge
    out.append('<path d="M 690 486 L 1010 486 L 1018 512 L 682 512 Z" fill="@bakelite-light@"/>')
    out.append(rect(682, 512, 336, 10, "@bakelite@"))
    out.append('<path d="M 690 486 L 1010 486 L 1012 492 L 688 492 Z" fill="@white@" fill-opacity="0.12"/>')
    # the desk lamp, bent over the book
    out.append('<ellipse cx="966" cy="496" rx="26" ry="6" fill="url(#brassV)"/>')
    out.append('<path d="M 966 494 L 958 420 L 910 396" fill="none" stroke="@brass-shadow@" stroke-width="5"/>')
    out.append('<path d="M 888 384 L 930 384 L 922 408 L 896 408 Z" fill="url(#brassV)"/>')
    out.append('<path d="M 896 408 L 922 408 L 960 480 L 856 480 Z" fill="@lamp-amber@" fill-opacity="0.16"/>')
    # the war diary: a black bound book with its red label, open to the day
    l, t, r, b = QUARTERS["logbook"]
    out.append('<path d="M %d %d L %d %d L %d %d L %d %d Z" fill="@enamel@" fill-opacity="0.4"/>'
               % (l + 6, t + 14, r + 6, t + 14, r + 12, b + 4, l + 2, b + 4))
    out.append('<path d="M %d %d L %d %d L %d %d L %d %d Z" fill="@ink@"/>'
               % (l + 10, t + 6, r - 4, t + 6, r, b - 4, l + 2, b - 4))
    out.append('<path d="M %d %d L %d %d L %d %d L %d %d Z" fill="@paper@"/>'
               % (l + 14, t + 2, (l + r) // 2, t + 6, (l + r) // 2, b - 8, l + 6, b - 10))
    out.append('<path d="M %d %d L %d %d L %d %d L %d %d Z" fill="@paper@"/>'
               % ((l + r) // 2, t + 6, r - 8, t + 2, r - 4, b - 10, (l + r) // 2, b - 8))
    out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="@paper-shadow@" stroke-width="2"/>'
               % ((l + r) // 2, t + 6, (l + r) // 2, b - 8))
    for i in range(8):
        y = t + 14 + i * 7
        out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="@ink@" stroke-opacity="0.55"/>'
                   % (l + 16 - i // 3, y, (l + r) // 2 - 6, y))
        if i < 6:
            out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="@ink@" stroke-opacity="0.55"/>'
                       % ((l + r) // 2 + 6, y, r - 14 - (i * 5) % 17, y))
    out.append(rect(l + 20, b - 3, 12, 16, "@red-ink@"))
    # the pen beside it and the cap on its hook above
    out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="@enamel@" stroke-width="4" stroke-linecap="round"/>'
               % (r + 10, b - 6, r + 60, b - 30))
    out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="@brass@" stroke-width="4"/>'
               % (r + 52, b - 26, r + 60, b - 30))
    return out


def cap(cx, cy):
    """The commander's white-topped cap on its hook, seen from the side."""
    return ['<path d="M %g %g L %g %g Q %g %g %g %g L %g %g Z" fill="@white@" stroke="@steel@" '
            'stroke-width="1.5"/>' % (cx - 34, cy - 4, cx - 42, cy - 18, cx, cy - 28, cx + 44, cy - 20,
                                      cx + 36, cy - 4),
            '<path d="M %g %g Q %g %g %g %g" fill="none" stroke="@paper-shadow@" stroke-width="3"/>'
            % (cx - 36, cy - 8, cx, cy - 12, cx + 38, cy - 8),
            rect(cx - 35, cy - 6, 72, 15, "@enamel@", 2),
            rect(cx - 35, cy + 6, 72, 2, "@brass@"),
            '<path d="M %g %g Q %g %g %g %g L %g %g Z" fill="@enamel@"/>'
            % (cx + 28, cy + 8, cx + 50, cy + 10, cx + 58, cy + 18, cx + 22, cy + 12),
            '<ellipse cx="%g" cy="%g" rx="5" ry="4.5" fill="url(#brassDome)"/>' % (cx + 8, cy + 1),
            '<path d="M %g %g q -9 -6 -16 -3 M %g %g q 9 -6 16 -3" fill="none" stroke="@brass@" '
            'stroke-width="2.2"/>' % (cx + 3, cy + 2, cx + 13, cy + 2)]


def shelf():
    out = [rect(600, 214, 190, 10, "@bakelite@"),
           rect(600, 212, 190, 3, "@bakelite-light@")]
    x = 604
    for w, h, colour in ((14, 60, "red-ink"), (18, 66, "ink"), (12, 56, "bakelite-light"), (20, 64, "curtain"),
                         (16, 58, "ink"), (14, 62, "steel-shadow"), (22, 60, "red-ink"), (16, 54, "bakelite-light")):
        out.append(rect(x, 212 - h, w, h, "@%s@" % colour))
        out.append(rect(x + 2, 212 - h + 8, w - 4, 3, "@brass@", 0, ' fill-opacity="0.7"'))
        x += w + 2
    out.append('<path d="M %d 212 L %d 160 L %d 162 L %d 212 Z" fill="@ink@"/>' % (x + 4, x + 24, x + 30, x + 12))
    return out


def quarters_room():
    lines = header(ROOM_W, ROOM_H, "The captain's quarters: the nook behind its green curtain, bunk and "
                   "locker, the wall calendar (clicked to open it), the photograph and the barometer on the "
                   "bulkhead, the fold-down desk with the war diary (clicked for the ship's log).")
    lines += defs()
    lines += hull((356, 700))
    lines += deck_plates(600)
    # the painted bulkhead panels between the frames
    lines.append(rect(368, 84, 320, 510, "@paper@", 4))
    lines.append(rect(368, 84, 320, 510, "none", 4, ' stroke="@paper-shadow@" stroke-width="3"'))
    lines += rivets(376, 92, 680, 92, 38, 2, "@paper-shadow@")
    lines += rivets(376, 586, 680, 586, 38, 2, "@paper-shadow@")
    lines.append(rect(712, 84, 300, 400, "@paper@", 4))
    lines.append(rect(712, 84, 300, 400, "none", 4, ' stroke="@paper-shadow@" stroke-width="3"'))
    lines += caged_lamp(528, 70)
    lines += calendar_on_wall(*QUARTERS["calendar"])
    lines += photo(392, 360, 120, 92)
    lines += barometer(610, 410, 44)
    lines += shelf()
    lines += pipe_v(1000, 84, 600, 6, flanges=(200, 420))
    lines += valve_wheel(1000, 300, 16)
    lines.append('<circle cx="836" cy="166" r="4" fill="url(#brassDome)"/>')
    lines.append('<g transform="translate(830 190) scale(1.5) translate(-830 -190)">')
    lines += cap(830, 190)
    lines.append('</g>')
    lines += bunk()
    lines += curtain()
    lines += desk()
    # the leather stool pushed under the desk
    lines.append(rect(760, 560, 90, 14, "@red-ink@", 4))
    lines.append(rect(770, 574, 8, 50, "@steel-shadow@"))
    lines.append(rect(832, 574, 8, 50, "@steel-shadow@"))
    lines.append(rect(0, 0, ROOM_W, ROOM_H, "url(#vignette)"))
    write("capt-room.svg", lines)


def calendar_sheet():
    lines = header(CAL_W, CAL_H, "The open wall calendar: its red heading (the month and the weekdays are "
                   "written over it), the day grid of seven columns and six rows at 14, 46, 325 x 294, "
                   "Sundays shaded, and the brass stud that closes it.")
    lines += defs()
    lines.append(rect(6, 8, CAL_W - 6, CAL_H - 8, "@enamel@", 0, ' fill-opacity="0.35"'))
    lines += paper(0, 0, CAL_W - 6, CAL_H - 8)
    lines.append(rect(0, 0, CAL_W - 6, 42, "@red-ink@"))
    lines.append(rect(0, 42, CAL_W - 6, 2, "@ink@", 0, ' fill-opacity="0.5"'))
    # the wire binding along the top
    for x in range(14, CAL_W - 14, 12):
        lines.append('<rect x="%d" y="-2" width="4" height="9" rx="2" fill="@steel-light@" stroke="@steel-shadow@" '
                     'stroke-width="0.6"/>' % x)
    # Sundays (the first column) in a red wash
    lines.append(rect(14, 46, 325 / 7.0, 294, "@red-ink@", 0, ' fill-opacity="0.07"'))
    for c in range(8):
        x = 14 + c * 325 / 7.0
        lines.append('<line x1="%.1f" y1="46" x2="%.1f" y2="340" stroke="@paper-shadow@" stroke-width="1.2"/>' % (x, x))
    for r in range(7):
        y = 46 + r * 49
        lines.append('<line x1="14" y1="%d" x2="339" y2="%d" stroke="@paper-shadow@" stroke-width="1.2"/>' % (y, y))
    cx, cy = CAL_CLOSE
    lines.append('<circle cx="%d" cy="%d" r="12" fill="@brass-shadow@"/>' % (cx, cy))
    lines.append('<circle cx="%d" cy="%d" r="10" fill="url(#brassDome)"/>' % (cx, cy))
    write("capt-calendar.svg", lines)


def moon_phase(cx, cy, r, k):
    """Phase k of 8 (0 new, 4 full) as a lit shape over the dark disc."""
    out = ['<circle cx="%.1f" cy="%.1f" r="%.1f" fill="@night-sea@" stroke="@steel@" stroke-width="0.6"/>'
           % (cx, cy, r)]
    f = k / 8.0
    if k == 0:
        return out
    if k == 4:
        return out + ['<circle cx="%.1f" cy="%.1f" r="%.1f" fill="@paper@"/>' % (cx, cy, r - 0.6)]
    # the terminator's half-width: the lit part grows from the right
    w = abs(math.cos(2 * math.pi * f)) * (r - 0.6)
    waxing = k < 4
    right = 1 if waxing else 0
    big = 1 if (2 < k < 6) else 0
    sweep_outer = right
    # The terminator bulges toward the lit side for a crescent, away from it
    # for a gibbous moon.
    sweep_inner = right if big else 1 - right
    out.append('<path d="M%.1f,%.1f A%.1f,%.1f 0 0,%d %.1f,%.1f A%.1f,%.1f 0 0,%d %.1f,%.1f Z" fill="@paper@"/>'
               % (cx, cy - r + 0.6, r - 0.6, r - 0.6, sweep_outer, cx, cy + r - 0.6, w, r - 0.6, sweep_inner,
                  cx, cy - r + 0.6))
    return out


def moon_and_mark():
    moon = ['<rect x="0" y="0" width="52" height="36" fill="none"/>']
    for k in range(8):
        moon += moon_phase(52 + 18 * (k % 4) + 9, 18 * (k // 4) + 9, 8, k)
    write("capt-moon.svg", header(128, 36, "The moon's eight phases, new to waning crescent, 18 pixels a cell.")
          + moon)
    cross = ['<path d="M 4 5 Q 12 11 20 20" fill="none" stroke="@red-ink@" stroke-width="2.6" stroke-linecap="round"/>',
             '<path d="M 20 4 Q 13 12 5 20" fill="none" stroke="@red-ink@" stroke-width="2.6" stroke-linecap="round"/>']
    write("capt-cross.svg", header(24, 24, "The calendar's red pencil cross over a day gone.") + cross)


def info_card():
    lines = header(INFO_W, INFO_H, "The captain info card over a calendar day: a pinned card in a thin "
                   "brass edge, ruled for its lines.")
    lines += defs()
    lines.append(rect(0, 0, INFO_W, INFO_H, "@brass-shadow@", 3))
    lines.append(rect(1.5, 1.5, INFO_W - 3, INFO_H - 3, "url(#brassV)", 2))
    lines += paper(3, 3, INFO_W - 6, INFO_H - 6, 1)
    for y in range(19, INFO_H - 6, 15):
        lines.append('<line x1="6" y1="%d" x2="%d" y2="%d" stroke="@paper-shadow@" stroke-width="0.8"/>'
                     % (y, INFO_W - 6, y))
    write("capt-info.svg", lines)


# ---------------------------------------------------------------- the radio room

def receiver(x, y, w, h):
    """The main receiver: a grey set with its lit tuning scale, the signal
    meter and the tuning, band and volume knobs."""
    out = plate(x, y, w, h)
    out.append(rect(x + 30, y + 26, w - 60, 62, "@enamel@", 4))
    out.append(rect(x + 34, y + 30, w - 68, 54, "@paper@", 2))
    out.append(rect(x + 34, y + 30, w - 68, 54, "@lamp-amber@", 2, ' fill-opacity="0.22"'))
    for band in range(3):
        by = y + 40 + band * 16
        for i in range(0, 41):
            tx = x + 44 + i * (w - 88) / 40.0
            out.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="@ink@" stroke-width="%g"/>'
                       % (tx, by, tx, by + (6 if i % 5 == 0 else 3), 1.2 if i % 5 == 0 else 0.6))
    out.append('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="@red-ink@" stroke-width="2"/>'
               % (x + w * 0.42, y + 30, x + w * 0.42, y + 84))
    out += meter(x + 70, y + 130, 32, 0.62)
    out += knob(x + w * 0.5, y + 132, 28, angle=30)
    out += knob(x + w - 110, y + 132, 18, angle=-60)
    out += knob(x + w - 54, y + 132, 18, angle=80)
    out += lamp(x + w - 160, y + 104, 5, "lamp-green")
    out.append(rect(x + 24, y + h - 22, w - 48, 10, "@steel-shadow@", 2))
    out += rivets(x + 30, y + h - 17, x + w - 30, y + h - 17, 24, 1.6, "@steel-light@")
    return out


def transmitter(x, y, w, h):
    """The short-wave transmitter: the aerial and anode meters, the tuning
    drums and the send lamp."""
    out = plate(x, y, w, h)
    out += meter(x + 70, y + 70, 40, 0.2)
    out += meter(x + 180, y + 70, 40, 0.75)
    for i, cx in enumerate((x + w - 130, x + w - 60)):
        out.append(rect(cx - 26, y + 30, 52, 80, "@enamel@", 4))
        out.append(rect(cx - 20, y + 36, 40, 68, "@paper@", 2))
        for k in range(9):
            ty = y + 40 + k * 7.5
            out.append('<line x1="%g" y1="%.1f" x2="%g" y2="%.1f" stroke="@ink@" stroke-width="0.8"/>'
                       % (cx - 14, ty, cx + (14 if k % 2 == 0 else 4), ty))
        out.append('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="@red-ink@" stroke-width="1.6"/>'
                   % (cx - 20, y + 70 + i * 6, cx + 20, y + 70 + i * 6))
    for i, cx in enumerate((x + 46, x + 100, x + 154, x + 208)):
        out += toggle(cx, y + 148, up=i % 3 != 1)
    out += knob(x + w - 96, y + 142, 24, angle=-20)
    out += lamp(x + w - 36, y + 142, 7, "lamp-red")
    out.append(rect(x + 24, y + h - 20, w - 48, 8, "@steel-shadow@", 2))
    return out


def enigma(x, y):
    """The cipher machine in its open wooden box: lamp board and keys."""
    w, h = 270, 130
    out = [rect(x + 5, y + 8, w, h, "@enamel@", 6, ' fill-opacity="0.4"')]
    out += wood(x, y, w, h, rx=6)
    out.append(rect(x + 10, y + 10, w - 20, h - 20, "@enamel@", 4))
    # the three rotors' windows
    for i in range(3):
        out.append(rect(x + 92 + i * 30, y + 16, 20, 14, "@paper@", 2))
        out.append(rect(x + 90 + i * 30, y + 14, 24, 18, "none", 3, ' stroke="@steel-light@"'))
    # lamp board and keyboard, 9, 8 and 9 a row
    for row, (n, yy) in enumerate(((9, 42), (8, 56), (9, 70))):
        for k in range(n):
            cx = x + 40 + k * 24 + (12 if n == 8 else 0)
            out.append('<circle cx="%g" cy="%g" r="5" fill="@paper-shadow@" fill-opacity="%s"/>'
                       % (cx, y + yy, "0.9" if (row, k) != (1, 3) else "1"))
    out.append('<circle cx="%g" cy="%g" r="6" fill="@lamp-amber@"/>' % (x + 40 + 3 * 24 + 12, y + 56))
    for row, (n, yy) in enumerate(((9, 88), (8, 103), (9, 118))):
        for k in range(n):
            cx = x + 40 + k * 24 + (12 if n == 8 else 0)
            out.append('<circle cx="%g" cy="%g" r="7" fill="@steel-shadow@" stroke="@steel-light@" stroke-width="1.2"/>'
                       % (cx, y + yy))
            out.append('<circle cx="%g" cy="%g" r="4.5" fill="@paper@"/>' % (cx, y + yy))
    return out


def morse_key(x, y):
    return [rect(x, y + 22, 96, 16, "@bakelite@", 3),
            rect(x + 6, y + 14, 84, 8, "url(#brassV)", 2),
            '<circle cx="%g" cy="%g" r="9" fill="url(#knob)"/>' % (x + 82, y + 10),
            rect(x + 30, y + 6, 8, 10, "url(#brassV)", 1)]


def headphones(cx, cy):
    return ['<path d="M %g %g Q %g %g %g %g" fill="none" stroke="@steel-shadow@" stroke-width="6"/>'
            % (cx - 40, cy, cx, cy - 50, cx + 40, cy),
            '<ellipse cx="%g" cy="%g" rx="16" ry="20" fill="@bakelite@" stroke="@enamel@"/>' % (cx - 42, cy + 8),
            '<ellipse cx="%g" cy="%g" rx="16" ry="20" fill="@bakelite@" stroke="@enamel@"/>' % (cx + 42, cy + 8),
            '<ellipse cx="%g" cy="%g" rx="8" ry="11" fill="@bakelite-light@"/>' % (cx - 42, cy + 8),
            '<ellipse cx="%g" cy="%g" rx="8" ry="11" fill="@bakelite-light@"/>' % (cx + 42, cy + 8),
            '<path d="M %g %g Q %g %g %g %g" fill="none" stroke="@ink@" stroke-width="2"/>'
            % (cx + 52, cy + 22, cx + 90, cy + 60, cx + 150, cy + 40)]


def clipboard(l, t, r, b):
    """A signal log on its clipboard: the board, the brass clip, the sheet."""
    out = [rect(l - 10, t - 20, r - l + 20, b - t + 30, "@enamel@", 6, ' fill-opacity="0.3"'),
           rect(l - 14, t - 24, r - l + 28, b - t + 30, "@bakelite@", 6),
           rect(l - 14, t - 24, r - l + 28, b - t + 30, "none", 6, ' stroke="@bakelite-light@" stroke-width="2"'),
           ] + paper(l - 6, t - 10, r - l + 12, b - t + 12, 1) + [
           rect(l - 6, t - 10, r - l + 12, b - t + 12, "none", 1, ' stroke="@paper-shadow@"')]
    mid = (l + r) / 2
    out.append(rect(mid - 60, t - 34, 120, 26, "url(#brassV)", 5))
    out.append(rect(mid - 44, t - 28, 88, 8, "@brass-shadow@", 3))
    out += screw(mid - 50, t - 21, 3)
    out += screw(mid + 50, t - 21, 3)
    return out


def message_pad(l, t, r, b):
    """The message form pinned to its board on the bulkhead: printed rules
    in red; the selected message is typed over the sheet."""
    out = wood(l - 24, t - 48, r - l + 48, b - t + 66, rx=4)
    out.append(rect(l - 24, t - 48, r - l + 48, b - t + 66, "none", 4, ' stroke="@bakelite@" stroke-width="3"'))
    out.append(rect(l - 8, t - 30, r - l + 22, b - t + 42, "@enamel@", 1, ' fill-opacity="0.3"'))
    out += paper(l - 12, t - 36, r - l + 24, b - t + 44, 1)
    out.append(rect(l - 12, t - 36, r - l + 24, b - t + 44, "none", 1, ' stroke="@paper-shadow@"'))
    for px in (l + 4, r - 4):
        out.append('<circle cx="%d" cy="%d" r="5" fill="url(#brassDome)" stroke="@brass-shadow@"/>' % (px, t - 28))
    # the form's head: its boxes ruled in red ink
    out.append(rect(l + 14, t - 26, r - l - 28, 16, "none", 0, ' stroke="@red-ink@" stroke-opacity="0.7"'))
    for k in (0.3, 0.55, 0.8):
        x = l + (r - l) * k
        out.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="@red-ink@" stroke-opacity="0.7"/>'
                   % (x, t - 26, x, t - 10))
    out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="@red-ink@" stroke-width="2" stroke-opacity="0.7"/>'
               % (l, t - 5, r, t - 5))
    out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="@red-ink@" stroke-opacity="0.35"/>'
               % (l + 2, t, l + 2, b))
    return out


def radio_room():
    lines = header(ROOM_W, ROOM_H, "The radio room: the receiver above the transmitter in their rack, "
                   "the cipher machine, the key and the headphones on the operator's desk under them; the "
                   "signal log on its clipboard and the message form, on which the selected message is "
                   "typed, on the bulkhead.")
    lines += defs()
    lines += hull((470,))
    lines += deck_plates(664)
    # the rack's name plate; the room's name is engraved over it
    lines += plate(24, 12, 250, 40, face="@enamel@", rx=4)
    lines += receiver(28, 76, 420, 196)
    lines += transmitter(28, 290, 420, 190)
    # the rack's foot and the operator's desk in front of it
    lines.append(rect(20, 486, 436, 14, "@steel-shadow@", 2))
    lines.append('<path d="M 8 596 L 462 596 L 470 620 L 0 620 Z" fill="@bakelite-light@"/>')
    lines.append(rect(0, 620, 470, 12, "@bakelite@"))
    lines += wood(0, 632, 470, 32, vertical=True)
    lines += enigma(24, 470)
    lines += morse_key(330, 562)
    lines += headphones(376, 520)
    # the bulkhead behind the papers
    lines.append(rect(482, 64, 530, 600, "@paper@", 4))
    lines.append(rect(482, 64, 530, 600, "none", 4, ' stroke="@paper-shadow@" stroke-width="3"'))
    lines += rivets(490, 72, 1004, 72, 43, 2, "@paper-shadow@")
    lines += clipboard(*RADIO["log"])
    lines += message_pad(*RADIO["pad"])
    lines += caged_lamp(470, 44)
    lines.append(rect(0, 0, ROOM_W, ROOM_H, "url(#vignette)"))
    write("radio-room.svg", lines)


def report_board():
    l, t, r, b = RADIO["board"]
    w, h = r - l, b - t
    lines = header(w, h, "The radio room's report board over the message form on the sent page: black "
                   "enamel in a brass frame, ruled in brass between the weather, contact and refuel rows.")
    lines += defs()
    lines.append(rect(0, 0, w, h, "url(#brassV)", 10))
    lines.append(rect(6, 6, w - 12, h - 12, "@enamel@", 7))
    lines.append(rect(6, 6, w - 12, h - 12, "none", 7, ' stroke="@white@" stroke-opacity="0.12" stroke-width="2"'))
    for y in (50, 150, 250):
        lines.append(rect(18, y, w - 36, 2, "@brass-shadow@"))
    for sx, sy in ((16, 16), (w - 16, 16), (16, h - 16), (w - 16, h - 16)):
        lines += screw(sx, sy, 4.5)
    write("radio-board.svg", lines)


if __name__ == "__main__":
    quarters_room()
    calendar_sheet()
    moon_and_mark()
    info_card()
    radio_room()
    report_board()
