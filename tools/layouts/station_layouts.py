#!/usr/bin/env python3
"""Writes the control room station, the sliding helm panel and the sliding
view panel: their layouts at every size and the SVG sources of their art.

The layouts and the pictures share one set of figures below (in the units of
the 1024 x 768 screen), so a gauge's face in the art and its needle in the
layout always turn about the same point. DSF/800 is the control room scaled
by 0.78125 with the 800 pictures; the side panels keep their size at every
screen and only move to the screen's edge. Run it from the repository root
after changing a figure:

    python3 tools/layouts/station_layouts.py

and commit data/Sim/DSF and tools/artgen/svg with it. Every dial turns
clockwise from straight up; the angles are those of the station's scales.
"""
import math
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
DSF = os.path.join(ROOT, "data", "Sim", "DSF")
SVG = os.path.join(ROOT, "tools", "artgen", "svg")

ENGRAVED = "232,224,200"
AMBER = "224,160,48"
DULL = "78,74,66"

# --- the control room's gauges: centre, face radius
COMPASS = (175, 195, 140)
DEPTH = (512, 195, 140)
TELEGRAPH = (849, 195, 140)
KNOTS = (110, 490, 88)
FUEL = (285, 430, 56)
AIR = (285, 600, 56)
RUDDER = (470, 500, 104)
BOW = (640, 430, 54)
STERN = (640, 600, 54)
CO2_BAR = (712, 392, 728, 632)
BATTERY_BAR = (748, 392, 764, 632)
VIAL = (792, 364, 808, 636)
VIEWPORT = (834, 364, 1010, 556)
BAND_IN, BAND_OUT = 112, 122

# The telegraph's positions: (first, last degree of the sector, label).
# 0 stop, 1 no order, 2 charge, 3 diesels stop, 4..8 ahead, 9..12 astern.
TELEGRAPH_SECTORS = [
    (-9, 9, "Stop"), (179, 180, ""), (132, 168, "Charge"), (-168, -132, "Diesels stop"),
    (9, 31, "Slow"), (31, 53, "Std"), (53, 75, "Half"), (75, 97, "Full"), (97, 124, "Flank"),
    (-31, -9, "Slow"), (-53, -31, "Std"), (-75, -53, "Half"), (-124, -75, "Full"),
]

# --- the helm panel: its size, gauges from its top left
PANEL_W, PANEL_H = 210, 326
P_COMPASS = (63, 58, 44)
P_TELEGRAPH = (155, 58, 44)
P_DEPTH = (63, 161, 44)
P_KNOTS = (155, 161, 40)
P_RUDDER = (63, 250, 34)
P_TELEGRAPH_SECTORS = [
    (-12, 12, "Stop"), (179, 180, ""), (140, 170, "Charge"), (-170, -140, "Diesels stop"),
    (12, 36, "Slow"), (36, 60, "Std"), (60, 84, "Half"), (84, 108, "Full"), (108, 132, "Flank"),
    (-36, -12, "Slow"), (-60, -36, "Std"), (-84, -60, "Half"), (-132, -84, "Full"),
]


def polar(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + math.sin(a) * r, cy - math.cos(a) * r


def f(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


# ---------------------------------------------------------------- the art

def ticks(cx, cy, r_out, r_in, degs, width, colour):
    out = []
    for d in degs:
        x1, y1 = polar(cx, cy, r_out, d)
        x2, y2 = polar(cx, cy, r_in, d)
        out.append('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s"/>'
                   % (f(x1), f(y1), f(x2), f(y2), colour, width))
    return out


def numbers(cx, cy, r, pairs, size, colour):
    out = []
    for d, text in pairs:
        x, y = polar(cx, cy, r, d)
        out.append('<text x="%s" y="%s" font-family="Allerta" font-size="%s" fill="%s" '
                   'text-anchor="middle">%s</text>' % (f(x), f(y + size * 0.35), size, colour, text))
    return out


def bezel(cx, cy, r):
    return ['<circle cx="%d" cy="%d" r="%d" fill="url(#brass)"/>' % (cx, cy, r + 10),
            '<circle cx="%d" cy="%d" r="%d" fill="none" stroke="@brass-shadow@" stroke-width="2"/>'
            % (cx, cy, r + 9),
            '<circle cx="%d" cy="%d" r="%d" fill="@face@"/>' % (cx, cy, r)]


def frange(a, b, step):
    v, out = a, []
    while v <= b + 1e-6:
        out.append(v)
        v += step
    return out


def dial_depth(cx, cy, r, small=False):
    """0-300 m over 300 degrees, 0 m at -150."""
    out = bezel(cx, cy, r)
    out += ticks(cx, cy, r - 2, r - (8 if small else 14), [-150 + d for d in range(0, 301, 10)], 1.5, "@mark@")
    out += ticks(cx, cy, r - 2, r - (12 if small else 22), [-150 + d for d in range(0, 301, 50)], 3, "@mark@")
    step = 100 if small else 50
    out += numbers(cx, cy, r - (20 if small else 40), [(-150 + d, str(d)) for d in range(0, 301, step)],
                   8 if small else 16, "@mark@")
    return out


def dial_knots(cx, cy, r, small=False):
    """0-22 kn over 252 degrees."""
    per = 252.0 / 22.0
    out = bezel(cx, cy, r)
    out += ticks(cx, cy, r - 2, r - (6 if small else 10), [-126 + k * per for k in range(0, 23)], 1.2, "@mark@")
    out += ticks(cx, cy, r - 2, r - (10 if small else 18), [-126 + k * per for k in range(0, 23, 2)], 2.5,
                 "@mark@")
    step = 10 if small else 4
    out += numbers(cx, cy, r - (18 if small else 30), [(-126 + k * per, str(k)) for k in range(0, 23, step)],
                   8 if small else 13, "@mark@")
    return out


def dial_store(cx, cy, r):
    """Empty to full over 249 degrees."""
    out = bezel(cx, cy, r)
    out += ticks(cx, cy, r - 2, r - 9, [-124.5 + q * 249 / 8 for q in range(9)], 1.5, "@mark@")
    out += ticks(cx, cy, r - 2, r - 15, [-124.5 + q * 249 / 2 for q in range(3)], 3, "@mark@")
    out += numbers(cx, cy, r - 24, [(-124.5, "0"), (0, "1/2"), (124.5, "1")], 11, "@mark@")
    return out


def dial_rudder(cx, cy, r, small=False):
    """-40..40 degrees of rudder over -135..135 of dial."""
    k = 135.0 / 40.0
    out = bezel(cx, cy, r)
    out += ticks(cx, cy, r - 2, r - (6 if small else 10), [d * k for d in range(-40, 41, 5)], 1.5, "@mark@")
    out += ticks(cx, cy, r - 2, r - (10 if small else 18), [d * k for d in range(-40, 41, 10)], 3, "@mark@")
    if not small:
        out += numbers(cx, cy, r - 32, [(d * k, str(abs(d))) for d in range(-40, 41, 10)], 13, "@mark@")
    return out


def dial_plane(cx, cy, r):
    """-30..30 degrees of plane over -90..90 of dial."""
    out = bezel(cx, cy, r)
    out += ticks(cx, cy, r - 2, r - 8, [d * 3 for d in range(-30, 31, 5)], 1.5, "@mark@")
    out += ticks(cx, cy, r - 2, r - 14, [d * 3 for d in range(-30, 31, 10)], 3, "@mark@")
    out += numbers(cx, cy, r - 23, [(d * 3, str(abs(d))) for d in range(-30, 31, 10)], 10, "@mark@")
    return out


def dial_telegraph(cx, cy, r, sectors):
    out = bezel(cx, cy, r)
    for first, last, _ in sectors:
        out += ticks(cx, cy, r - 2, r * 0.55, [first], 1.5, "@mark@")
    # Ahead on the right in the face's colour, astern on the left in red.
    for first, last, label in sectors:
        if label and first >= -124 and last <= 124 and (first, last) != sectors[0][:2]:
            x1, y1 = polar(cx, cy, r - 4, first)
            x2, y2 = polar(cx, cy, r - 4, last)
            colour = "@mark@" if first >= 0 else "@red-ink@"
            out.append('<path d="M%s,%s A%d,%d 0 0 1 %s,%s" fill="none" stroke="%s" stroke-width="5"/>'
                       % (f(x1), f(y1), r - 4, r - 4, f(x2), f(y2), colour))
    return out


def compass_ring(cx, cy, r):
    out = bezel(cx, cy, r)
    # The lubber line.
    out.append('<path d="M%d,%d l-9,-16 h18 z" fill="@brass-light@" stroke="@brass-shadow@"/>'
               % (cx, cy - r + 14))
    return out


def bar(l, t, r, b):
    return ['<rect x="%d" y="%d" width="%d" height="%d" fill="url(#brass)"/>' % (l - 6, t - 6, r - l + 12, b - t + 12),
            '<rect x="%d" y="%d" width="%d" height="%d" fill="@face@"/>' % (l, t, r - l, b - t)] + \
        ticks(0, 0, 0, 0, [], 1, "") + \
        ['<line x1="%d" y1="%s" x2="%d" y2="%s" stroke="@mark@" stroke-width="1.5"/>'
         % (r + 1, f(t + (b - t) * q / 10.0), r + (8 if q % 5 == 0 else 4), f(t + (b - t) * q / 10.0))
         for q in range(11)]


SVG_HEAD = '''<?xml version="1.0" encoding="UTF-8"?>
<!-- %s
     Written by tools/layouts/station_layouts.py from the station's figures;
     change the figures there, not this file. -->
<svg xmlns="http://www.w3.org/2000/svg" width="@W@" height="@H@" viewBox="0 0 %d %d">
  <defs>
    <linearGradient id="brass" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="@brass-light@"/>
      <stop offset="0.35" stop-color="@brass@"/>
      <stop offset="1" stop-color="@brass-shadow@"/>
    </linearGradient>
%s  </defs>
'''
PANEL_GRADIENT = '''    <linearGradient id="panel" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="@plate@"/>
      <stop offset="1" stop-color="@bakelite@"/>
    </linearGradient>
'''


def write_svg(name, comment, w, h, body, panel=False):
    with open(os.path.join(SVG, name), "w") as out:
        out.write(SVG_HEAD % (comment, w, h, PANEL_GRADIENT if panel else ""))
        for line in body:
            out.write("  " + line + "\n")
        out.write("</svg>\n")


def rivets(w, h):
    return ['<circle cx="%d" cy="%d" r="3" fill="@brass-light@" stroke="@brass-shadow@"/>' % (x, y)
            for x, y in ((10, 40), (w - 10, 40), (10, h - 66), (w - 10, h - 66))]


def control_room_art():
    body = ['<rect x="0" y="0" width="1024" height="768" fill="url(#panel)"/>',
            '<rect x="0" y="0" width="1024" height="28" fill="@enamel@"/>',
            '<rect x="0" y="28" width="1024" height="3" fill="@brass@"/>']
    body += rivets(1024, 768)
    body += compass_ring(*COMPASS)
    body += dial_depth(*DEPTH)
    body += dial_telegraph(TELEGRAPH[0], TELEGRAPH[1], TELEGRAPH[2], TELEGRAPH_SECTORS)
    body += dial_knots(*KNOTS)
    body += dial_store(*FUEL)
    body += dial_store(*AIR)
    body += dial_rudder(*RUDDER)
    body += dial_plane(*BOW)
    body += dial_plane(*STERN)
    body += bar(*CO2_BAR)
    body += bar(*BATTERY_BAR)
    l, t, r, b = VIAL
    body += ['<rect x="%d" y="%d" width="%d" height="%d" rx="8" fill="url(#brass)"/>' % (l - 7, t - 7, r - l + 14, b - t + 14),
             '<rect x="%d" y="%d" width="%d" height="%d" fill="@face@"/>' % (l, t, r - l, b - t),
             '<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="@mark@" stroke-width="1.5"/>'
             % (l - 6, (t + b) // 2, r + 6, (t + b) // 2)]
    l, t, r, b = VIEWPORT
    body += ['<rect x="%d" y="%d" width="%d" height="%d" rx="10" fill="url(#brass)"/>' % (l - 10, t - 10, r - l + 20, b - t + 20),
             '<rect x="%d" y="%d" width="%d" height="%d" fill="@enamel@"/>' % (l, t, r - l, b - t)]
    # The switch plate under the window.
    body += ['<rect x="%d" y="570" width="%d" height="134" rx="6" fill="@enamel@" stroke="@brass@" stroke-width="3"/>'
             % (VIEWPORT[0] - 10, VIEWPORT[2] - VIEWPORT[0] + 20)]
    write_svg("nav-gauges.svg", "The control room's instrument panel: the faces of its gauges round their\n"
              "     dials and needles (@face@ face, @mark@ scale, @plate@ panel top).", 1024, 768, body, True)


def needles_art():
    # A sheet of 16-unit cells 256 high, each turning about its middle:
    # 0 the brass needle, 16 the red needle, 32 the order mark at the tip,
    # 48 the slider pointer (16 x 16 at the top), 64 the telegraph handle.
    body = ['<path d="M8,4 L11,128 L8,150 L5,128 Z" fill="@brass-light@" stroke="@brass-shadow@"/>',
            '<circle cx="8" cy="128" r="6" fill="@brass@" stroke="@brass-shadow@"/>',
            '<path d="M24,6 L26,128 L24,140 L22,128 Z" fill="@lamp-red@"/>',
            '<circle cx="24" cy="128" r="3" fill="@lamp-red@"/>',
            '<path d="M40,2 L47,20 L33,20 Z" fill="@lamp-amber@" stroke="@brass-shadow@"/>',
            '<path d="M49,8 L63,1 L63,15 Z" fill="@lamp-amber@" stroke="@brass-shadow@"/>',
            '<rect x="69" y="14" width="22" height="18" rx="4" fill="@bakelite-light@" stroke="@brass@"/>',
            '<path d="M80,30 L84,128 L80,146 L76,128 Z" fill="@brass@" stroke="@brass-shadow@"/>',
            '<circle cx="80" cy="128" r="10" fill="@brass@" stroke="@brass-shadow@"/>']
    write_svg("nav-needles.svg", "The control room's needles, order marks and levers, a cell each.", 128, 256, body)


def compass_art():
    cx = cy = 128
    body = ['<circle cx="128" cy="128" r="126" fill="@paper@" stroke="@brass-shadow@" stroke-width="2"/>']
    body += ticks(cx, cy, 124, 116, range(0, 360, 5), 1, "@ink@")
    body += ticks(cx, cy, 124, 108, range(0, 360, 10), 2, "@ink@")
    body += numbers(cx, cy, 96, [(d, str(d // 10)) for d in range(0, 360, 30) if d % 90], 14, "@ink@")
    body += numbers(cx, cy, 94, [(0, "N"), (90, "E"), (180, "S"), (270, "W")], 22, "@red-ink@")
    body += ['<circle cx="128" cy="128" r="44" fill="none" stroke="@ink@" stroke-width="1"/>',
             '<path d="M128,70 L136,128 L128,186 L120,128 Z" fill="@ink@"/>',
             '<path d="M128,70 L136,128 L120,128 Z" fill="@red-ink@"/>']
    # The ordered-course mark: a cell 32 wide at the right, its tip at the top.
    body += ['<path d="M272,2 L282,22 L262,22 Z" fill="@lamp-amber@" stroke="@brass-shadow@"/>']
    write_svg("nav-compass.svg", "The compass card (256 x 256) and the ordered-course mark (32 x 256 at\n"
              "     x = 256), both turning about their middles.", 288, 256, body)


def bubble_art():
    # Columns of 16 x 128: full liquid from x = 0, the bubble's vial from x = 64.
    body = ['<linearGradient id="liquid" x1="0" y1="0" x2="1" y2="0">'
            '<stop offset="0" stop-color="@bakelite@"/><stop offset="0.5" stop-color="@lamp-amber@"/>'
            '<stop offset="1" stop-color="@bakelite@"/></linearGradient>',
            '<linearGradient id="bubble" x1="0" y1="0" x2="1" y2="0">'
            '<stop offset="0" stop-color="@brass-shadow@"/><stop offset="0.45" stop-color="@paper@"/>'
            '<stop offset="1" stop-color="@brass-shadow@"/></linearGradient>']
    for c in range(4):
        body.append('<rect x="%d" y="0" width="16" height="128" fill="url(#liquid)"/>' % (16 * c))
    for c in range(4, 8):
        body.append('<rect x="%d" y="0" width="16" height="128" fill="url(#bubble)"/>' % (16 * c))
    write_svg("nav-bubble.svg", "The inclinometer's strips: columns 16 wide and 128 high, the full\n"
              "     column from x = 0, the bubble from x = 64.", 128, 128, body)


def helm_panel_art():
    w, h = PANEL_W, PANEL_H
    body = ['<rect x="0" y="0" width="%d" height="%d" rx="8" fill="url(#brass)"/>' % (w, h),
            '<rect x="4" y="4" width="%d" height="%d" rx="5" fill="url(#panel)"/>' % (w - 8, h - 8)]
    body += compass_ring(*P_COMPASS)[:3]
    body.append('<path d="M%d,%d l-5,-9 h10 z" fill="@brass-light@"/>' % (P_COMPASS[0], P_COMPASS[1] - P_COMPASS[2] + 9))
    body += dial_telegraph(P_TELEGRAPH[0], P_TELEGRAPH[1], P_TELEGRAPH[2], P_TELEGRAPH_SECTORS)
    body += dial_depth(P_DEPTH[0], P_DEPTH[1], P_DEPTH[2], small=True)
    body += dial_knots(P_KNOTS[0], P_KNOTS[1], P_KNOTS[2], small=True)
    body += dial_rudder(P_RUDDER[0], P_RUDDER[1], P_RUDDER[2], small=True)
    write_svg("slnav-panel.svg", "The sliding helm panel: compass, telegraph, depth, speed and rudder\n"
              "     faces on a brass-edged plate (@face@ face, @mark@ scale, @plate@ panel top).", w, h, body, True)


# ---------------------------------------------------------------- the layouts

class Layout:
    def __init__(self, scale, dx=0, dy=0, art800=False):
        self.scale, self.dx, self.dy = scale, dx, dy
        # Whether the layout draws with the 800 pictures (smaller buttons).
        self.art800 = art800
        self.lines = []

    def s(self, v):
        return int(round(v * self.scale))

    def x(self, v):
        return int(round(v * self.scale)) + self.dx

    def y(self, v):
        return int(round(v * self.scale)) + self.dy

    def pt(self, x, y):
        return "%d,%d" % (self.x(x), self.y(y))

    def rect(self, l, t, r, b):
        return "%d,%d,%d,%d" % (self.x(l), self.y(t), self.x(r), self.y(b))

    def section(self, name, **keys):
        self.lines.append("[%s]" % name)
        for k, v in keys.items():
            self.lines.append("%s=%s" % (k, v))
        self.lines.append("")

    def text(self, x, y, text, colour=ENGRAVED, font="CIC", justify="CENTER", ident=None):
        keys = dict(Location=self.pt(x, y), Font=font, Justify=justify, Text=text, Color=colour, Clickable="FALSE")
        if ident is not None:
            keys["ID"] = ident
        self.section("TEXT", **keys)

    def write(self, folder, name, comment):
        path = os.path.join(DSF, folder, name) if folder else os.path.join(DSF, name)
        with open(path, "w") as out:
            out.write("".join("; %s\n" % c for c in comment.split("\n")))
            out.write("\n".join(self.lines).rstrip("\n") + "\n")


def needle(L, ident, centre, length, width, cell, rotation, prompt, colour="255,255,255,255", priority=5):
    cx, cy = centre
    L.section("DIAL", Image="NavNeedles", Transparent="TRUE", DeepAlpha="TRUE",
              UV="%d,0,%d,256" % (cell, cell + 16), Center=L.pt(cx, cy), Width=L.s(width),
              Height=L.s(length), Rotation="0,0,%s" % f(rotation), Color=colour, Priority=priority,
              ID=ident, Prompt=prompt)


def dial_select(L, ident, centre, r, image, uv, width, length, rotation, prompt, target=None, more=None):
    cx, cy = centre
    keys = dict(Type="CUSTOM", Class="DIALSELECT", ID=ident, Bounds=L.rect(cx - r, cy - r, cx + r, cy + r),
                Image=image, Transparent="TRUE", DeepAlpha="TRUE", UV=uv, Width=L.s(width),
                Height=L.s(length), Rotation="0,0,%s" % f(rotation), Priority=5, Prompt=prompt)
    if target:
        keys.update(TargetUV=target[0], TargetWidth=L.s(target[1]), TargetHeight=L.s(target[2]),
                    TargetPriority=6)
    if more:
        keys.update(more)
    L.section("CONTROL", **keys)


def telegraph(L, ident, centre, r, sectors, prompt, handle_length):
    cx, cy = centre
    keys = dict(Type="DIALBUTTON", ID=ident, Bounds=L.rect(cx - r, cy - r, cx + r, cy + r), Center=L.pt(cx, cy),
                Radius=L.s(r), Rotate="TRUE", Priority=5, Prompt=prompt)
    for n, (first, last, _) in enumerate(sectors, 1):
        keys["Deg%d" % n] = "%d,%d" % (first, last)
    keys["Image1"] = "NavNeedles"
    keys["Image1UV"] = "64,0,96,256"
    keys["Bounds1"] = L.rect(cx - 16 * handle_length / 256.0, cy - handle_length / 2.0,
                             cx + 16 * handle_length / 256.0, cy + handle_length / 2.0)
    L.section("CONTROL", **keys)


def lamp(L, ident, x, y, text, prompt):
    cell = 22 if L.art800 else 28
    keys = dict(Type="TEXTCHECK", Image="BtnLamp", Transparent="TRUE")
    for n, state in enumerate(("Up", "Down", "Hilite", "Disable", "UpOn", "DownOn", "HiliteOn", "DisableOn")):
        keys["UV" + state] = "0,%d,%d,%d" % (n * cell, cell, (n + 1) * cell)
    keys.update(Location=L.pt(x, y), Font="CIC", Justify="LEFT", TextLocation="%d,%d" % (cell + 6, cell // 2 - 7),
                TextDownLocation="0,0", Text=text)
    for state in ("Up", "Down", "UpOn", "DownOn"):
        keys["TextColor" + state] = ENGRAVED + ",255"
    keys["TextColorHilite"] = keys["TextColorHiliteOn"] = "227,201,139,255"
    keys["TextColorDisable"] = keys["TextColorDisableOn"] = DULL + ",255"
    keys.update(ID=ident, Prompt=prompt)
    L.section("CONTROL", **keys)


def control_room(size):
    L = Layout(1.0 if size == 1024 else 0.78125, art800=size != 1024)
    folder = "Interface" if size == 1024 else "Interface\\800"
    L.section("DIALOG", Bounds="0,0,%d,%d" % ((1024, 768) if size == 1024 else (800, 600)),
              ImageFolder=folder, Background="16HGaugesDP")
    L.section("VIEWPORT", Bounds=L.rect(*VIEWPORT), Zoom="1.0")
    L.section("COORDS", DepthGaugeCenter=L.pt(DEPTH[0], DEPTH[1]), DepthGaugeRadiusIn=L.s(BAND_IN),
              DepthGaugeRadiusOut=L.s(BAND_OUT))
    L.text(12, 6, "Control room", font="DD14b", justify="LEFT")
    # The compass: the card turns under the lubber line, the amber mark on it
    # is the ordered course; a press on the card orders its course.
    dial_select(L, 12, COMPASS[:2], COMPASS[2], "NavCompass", "0,0,256,256", 2 * COMPASS[2] - 8,
                2 * COMPASS[2] - 8, 0, "Compass: click to order a course",
                target=("256,0,288,256", 32 * (2 * COMPASS[2] - 8) / 256.0, 2 * COMPASS[2] - 8),
                more=dict(Relative="TRUE"))
    L.text(COMPASS[0], COMPASS[1] + COMPASS[2] + 14, "Course")
    # The depth gauge: the needle the depth, the amber mark the ordered depth.
    dial_select(L, 15, DEPTH[:2], DEPTH[2], "NavNeedles", "0,0,16,256", 18, 2 * DEPTH[2] - 20, -150,
                "Depth gauge: click to order a depth", target=("32,0,48,256", 18, 2 * DEPTH[2] - 20))
    needle(L, 31, DEPTH[:2], 2 * DEPTH[2] - 36, 10, 16, -150, "Depth of the sea floor", priority=4)
    L.text(DEPTH[0], DEPTH[1] + 46, "m", colour=ENGRAVED)
    L.text(DEPTH[0], DEPTH[1] + DEPTH[2] + 14, "Depth")
    telegraph(L, 14, TELEGRAPH[:2], TELEGRAPH[2], TELEGRAPH_SECTORS, "Engine telegraph", 2 * TELEGRAPH[2] - 30)
    for first, last, label in TELEGRAPH_SECTORS:
        if not label:
            continue
        middle = (first + last) / 2.0
        # Stop inside under the top, the others out by the rim; ahead in
        # amber, astern in red, the diesel orders in white.
        radius = 0.52 if label == "Stop" else 0.8
        x, y = polar(TELEGRAPH[0], TELEGRAPH[1], TELEGRAPH[2] * radius, middle)
        if label == "Stop" or -124 <= first and last <= 124 and first >= 0:
            colour = AMBER
        elif -124 <= first and last <= 0:
            colour = "232,96,80"
        else:
            colour = ENGRAVED
        L.text(x, y - 6, label, colour=colour)
    L.text(TELEGRAPH[0], TELEGRAPH[1] + TELEGRAPH[2] + 14, "Telegraph")
    needle(L, 16, KNOTS[:2], 2 * KNOTS[2] - 16, 14, 0, -126, "Speed through the water")
    L.text(KNOTS[0], KNOTS[1] + 34, "kn")
    L.text(KNOTS[0], KNOTS[1] + KNOTS[2] + 14, "Speed")
    needle(L, 22, FUEL[:2], 2 * FUEL[2] - 12, 12, 0, -124.5, "Fuel")
    L.text(FUEL[0], FUEL[1] + 22, "Fuel")
    needle(L, 23, AIR[:2], 2 * AIR[2] - 12, 12, 0, -124.5, "Compressed air")
    L.text(AIR[0], AIR[1] + 22, "Air")
    dial_select(L, 24, RUDDER[:2], RUDDER[2], "NavNeedles", "0,0,16,256", 16, 2 * RUDDER[2] - 16, 0,
                "Rudder: click to order the rudder", more=dict(UpperLimit="135", LowerLimit="-135"))
    L.text(RUDDER[0] - 30, RUDDER[1] + 70, "Port", colour="232,96,80")
    L.text(RUDDER[0] + 30, RUDDER[1] + 70, "Stbd", colour="120,200,120")
    L.text(RUDDER[0], RUDDER[1] + RUDDER[2] + 14, "Rudder")
    needle(L, 25, BOW[:2], 2 * BOW[2] - 12, 12, 0, 0, "Bow planes")
    L.text(BOW[0], BOW[1] + 20, "Bow")
    needle(L, 26, STERN[:2], 2 * STERN[2] - 12, 12, 0, 0, "Stern planes")
    L.text(STERN[0], STERN[1] + 20, "Stern")
    L.text((BOW[0] + STERN[0]) / 2, STERN[1] + STERN[2] + 14, "Planes")
    for ident, (l, t, r, b), label, prompt in ((27, CO2_BAR, "CO2", "Carbon dioxide in the boat's air"),
                                               (30, BATTERY_BAR, "Bat", "Battery charge")):
        L.section("DIAL", Type="LINEAR", Image="NavNeedles", Transparent="TRUE", DeepAlpha="TRUE",
                  UV="48,0,64,16", Width=L.s(16), Height=L.s(16), Low=L.pt(r - 8, b - 8),
                  High=L.pt(r - 8, t - 8), Priority=5, ID=ident, Prompt=prompt)
        L.text((l + r) / 2, b + 10, label)
    L.section("CONTROL", Type="CUSTOM", Class="DIVEBUBBLE", ID=40, Bounds=L.rect(*VIAL), Image="NavBubble",
              Transparent="TRUE", BubbleHeight=L.s(16), Priority=4, Prompt="Inclinometer: the boat's trim")
    L.text((VIAL[0] + VIAL[2]) / 2, VIAL[3] + 10, "Trim")
    # The switch plate: a column a diesel, charging over driving, and the
    # snorkel below.
    x0 = VIEWPORT[0] - 2
    L.text(x0 + 40, 578, "Port")
    L.text(x0 + 126, 578, "Stbd")
    lamp(L, 18, x0, 596, "Charge", "Port diesel charges the battery")
    lamp(L, 19, x0, 628, "Drive", "Port diesel drives the boat")
    lamp(L, 20, x0 + 86, 596, "Charge", "Starboard diesel charges the battery")
    lamp(L, 21, x0 + 86, 628, "Drive", "Starboard diesel drives the boat")
    lamp(L, 29, x0, 664, "Snorkel", "Raise or lower the snorkel")
    # The night filter of every station.
    L.section("RECTANGLE", Bounds=L.rect(0, 31, 1024, 768), Color="178,34,34,40", Hidden="TRUE", ID=111,
              Priority=9, Clickable="FALSE")
    L.write(str(size), "NavigationDP.DSF",
            "The control room: compass, depth gauge and telegraph along the top; speed,\n"
            "fuel and air, rudder, planes, CO2 and battery, the inclinometer and the\n"
            "window with the diesel and snorkel switches below. Written by\n"
            "tools/layouts/station_layouts.py.")


def panel_position(screen):
    w, h = screen
    return w - PANEL_W, (h - PANEL_H) // 2


def tabs(L, kind, top):
    names = (("Nav", "Navigation panel"), ("TDC", "Torpedo data panel"), ("Save", "Emergency orders panel"),
             ("Info", "Unit information panel"))
    for n, (label, prompt) in enumerate(names):
        l = 10 + 48 * n
        colour = "227,201,139" if n == kind else "176,141,87"
        L.section("RECTANGLE", Bounds=L.rect(l, top, l + 44, top + 22), Color=colour, ID=204 + n, Prompt=prompt)
        L.text(l + 22, top + 4, label, colour="21,21,21")


def helm_panel(folder, screen):
    px, py = panel_position(screen)
    L = Layout(1.0, px, py, art800=folder == "800")
    L.section("DIALOG", Bounds=L.rect(0, 0, PANEL_W, PANEL_H), ImageFolder="Interface" if folder != "800" else "Interface\\800")
    L.section("WINDOW", Bounds=L.rect(0, 0, PANEL_W, PANEL_H), OverlaysAreGlobal="TRUE")
    L.section("IMAGE", Image="SLNavPanel", Bounds=L.rect(0, 0, PANEL_W, PANEL_H), Transparent="TRUE",
              Clickable="TRUE", Priority=0)
    c = P_COMPASS
    dial_select(L, 212, c[:2], c[2], "NavCompass", "0,0,256,256", 2 * c[2] - 4, 2 * c[2] - 4, 0,
                "Compass: click to order a course", target=("256,0,288,256", 32 * (2 * c[2] - 4) / 256.0, 2 * c[2] - 4),
                more=dict(Relative="TRUE"))
    c = P_TELEGRAPH
    telegraph(L, 214, c[:2], c[2], P_TELEGRAPH_SECTORS, "Engine telegraph", 2 * c[2] - 10)
    c = P_DEPTH
    dial_select(L, 215, c[:2], c[2], "NavNeedles", "0,0,16,256", 8, 2 * c[2] - 10, -150,
                "Depth gauge: click to order a depth", target=("32,0,48,256", 10, 2 * c[2] - 6))
    needle(L, 219, c[:2], 2 * c[2] - 16, 6, 16, -150, "Depth of the sea floor", priority=4)
    c = P_KNOTS
    needle(L, 216, c[:2], 2 * c[2] - 8, 8, 0, -126, "Speed through the water")
    c = P_RUDDER
    dial_select(L, 218, c[:2], c[2], "NavNeedles", "0,0,16,256", 8, 2 * c[2] - 6, 0, "Rudder: click to order the rudder")
    L.text(P_DEPTH[0], P_DEPTH[1] + P_DEPTH[2] + 2, "Depth")
    L.text(P_KNOTS[0], P_KNOTS[1] + P_KNOTS[2] + 4, "Speed")
    L.text(P_RUDDER[0], P_RUDDER[1] + P_RUDDER[2] - 4, "Rudder")
    lamp(L, 208, 112, 234, "Hold", "Keep the panel out")
    tabs(L, 0, 294)
    L.write(folder, "SLNav.dsf",
            "The sliding helm panel on the right edge: compass, telegraph, depth with\n"
            "its bands, speed, rudder, the pin and the tabs to the other panels. Written\n"
            "by tools/layouts/station_layouts.py.")


# The view panel's buttons: id, caption, prompt.
VIEW_BUTTONS = [
    (604, "Heading", "Show or hide the heading strips"),
    (605, "Pitch", "Show or hide the pitch strips"),
    (606, "Steer to view", "Turn the boat onto the view"),
    (607, "View to bow", "Turn the view back to the bow"),
    (609, "Torpedo", "Follow the running torpedo"),
    (610, "Camera 1", "External view: first camera command"),
    (611, "Camera 2", "External view: second camera command"),
    (612, "Camera 3", "External view: third camera command"),
]
VIEW_W = 180


def view_panel(folder, screen):
    w, h = screen
    cell = (118, 28) if folder == "800" else (150, 36)
    height = 98 + len(VIEW_BUTTONS) * (cell[1] + 4) + 8
    L = Layout(1.0, 0, (h - height) // 2, art800=folder == "800")
    L.section("DIALOG", Bounds=L.rect(0, 0, VIEW_W, height), ImageFolder="Interface" if folder != "800" else "Interface\\800")
    L.section("WINDOW", Bounds=L.rect(0, 0, VIEW_W, height), OverlaysAreGlobal="TRUE")
    L.section("RECTANGLE", Bounds=L.rect(0, 0, VIEW_W, height), Color="176,141,87")
    L.section("RECTANGLE", Bounds=L.rect(0, 3, VIEW_W - 3, height - 3), Color="21,21,21")
    L.text(12, 10, "View", font="DD14b", justify="LEFT")
    lamp(L, 603, 12, 36, "Hold open", "Keep the panel out")
    lamp(L, 608, 12, 66, "Lock on target", "Keep the view on the target")
    y = 98
    for ident, caption, prompt in VIEW_BUTTONS:
        keys = dict(Type="TEXTBUTTON", Image="BtnSmall", Transparent="TRUE")
        for n, state in enumerate(("Up", "Down", "Hilite", "Disable")):
            keys["UV" + state] = "0,%d,%d,%d" % (n * cell[1], cell[0], (n + 1) * cell[1])
        keys.update(Location=L.pt(12, y), Font="CIC", Justify="CENTER", TextLocation="0,-1", TextDownLocation="0,1",
                    Text=caption, TextColorUp="21,21,21,255", TextColorDown="21,21,21,255",
                    TextColorHilite="21,21,21,255", TextColorDisable=DULL + ",255", ID=ident, Prompt=prompt)
        L.section("CONTROL", **keys)
        y += cell[1] + 4
    L.write(folder, "SLView.dsf",
            "The sliding view panel on the left edge: the pin, the lock on the target,\n"
            "the strips of the look-out stations, their two view commands, following\n"
            "the torpedo and the external view's cameras. Written by\n"
            "tools/layouts/station_layouts.py.")


def main():
    control_room_art()
    needles_art()
    compass_art()
    bubble_art()
    helm_panel_art()
    for size in (1024, 800):
        control_room(size)
    for folder, screen in (("1024", (1024, 768)), ("800", (800, 600)), ("", (640, 480))):
        helm_panel(folder, screen)
        view_panel(folder, screen)


if __name__ == "__main__":
    main()
