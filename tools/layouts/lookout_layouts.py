#!/usr/bin/env python3
"""Writes the layouts of the look-out stations and the identification book.

The periscope (Periscope.DSF), the bridge watch (Bridge.DSF), the UZO
(UZO.DSF) and the vessel identification book (VesselID.DSF), each described
once in the units of the 1024 x 768 screen; DSF/800 is the same scaled by
0.78125. Run it from the repository root after changing a screen:

    python3 tools/layouts/lookout_layouts.py

and commit data/Sim/DSF with it. The strips' windows must agree with the
scales of tools/artgen/lookout_strips.py.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from results_layouts import Layout, Size  # noqa: E402

ENAMEL = "21,21,21"
ENGRAVED = "232,224,200"
DULL = "78,74,66"
AMBER = "224,160,48"
BRASS = "176,141,87"
BRASS_LIGHT = "227,201,139"
INK = "43,33,24"
RED_INK = "139,26,26"
PAPER = "233,223,197"
NIGHT = "178,34,34,64"
# The eyepiece with the head down: dark glass.
SCOPE_DOWN = "8,12,14"
DULL_LIGHT = "150,142,124"

# The foot of every station is the message log's rail.
RAIL_TOP = 712


class Station(Layout):
    """A station layout: plain texts (the stations' own words), dials,
    buttons with prompts."""

    def __init__(self, size, comment):
        Layout.__init__(self, size, comment)

    def caption(self, x, y, text, color=ENGRAVED, font="DD14b", ident=None, hidden=False, priority=6):
        keys = {"Location": self.pt(x, y), "Font": font if self.z.width == 1024 or font != "DD14b" else "CIC"}
        keys["Text"] = text
        keys["Color"] = color
        keys["Priority"] = priority
        if hidden:
            keys["Hidden"] = "TRUE"
        if ident is not None:
            keys["ID"] = ident
        self.section("TEXT", **keys)

    def hints(self, x, y, lines):
        """The station's key hints, a line each in the small font. The font
        is the same at both sizes, so the lines keep their pitch at 800
        rather than scaling into each other."""
        pitch = 18 if self.z.width == 1024 else 17
        for n, text in enumerate(lines):
            self.section("TEXT", Location="%d,%d" % (self.z.s(x), self.z.s(y) + n * pitch), Font="CIC", Text=text,
                         Color=ENGRAVED, Priority=6)

    def rect(self, l, t, r, b, color, priority=4, ident=None, hidden=False):
        keys = {"Bounds": self.z.rect(l, t, r, b), "Color": color, "Priority": priority}
        if hidden:
            keys["Hidden"] = "TRUE"
        if ident is not None:
            keys["ID"] = ident
        self.section("RECTANGLE", **keys)

    def picture(self, l, t, r, b, name, priority=1, clickable=False, ident=None):
        keys = {"Image": name, "Bounds": self.z.rect(l, t, r, b), "Transparent": "TRUE",
                "Clickable": "TRUE" if clickable else "FALSE", "Priority": priority}
        if ident is not None:
            keys["ID"] = ident
        self.section("IMAGE", **keys)

    def viewport(self, bounds, binoc=None):
        keys = {"Bounds": self.z.rect(*bounds), "Zoom": "1.0"}
        if binoc:
            keys["BinocView"] = self.z.rect(*binoc)
        self.section("VIEWPORT", **keys)

    def strip(self, ident, image, length, bounds, vertical=False, wrap=True, offset=0, prompt=None):
        """A dial strip over the whole of its image (length in 1024 units
        along the strip, 28 across)."""
        z = self.z
        along = z.s(length) if z.width != 1024 else length
        across = 28 if z.width == 1024 else 22
        if wrap:
            # A wrapping strip goes on from the end of its second piece to
            # the start of its first: the image's two halves.
            half = along // 2
            uv = "0,0,%d,%d" % ((across, half) if vertical else (half, across))
            uv2 = "%d,0,%d,%d" % ((0, across, along) if vertical else (half, along, across))
            if vertical:
                uv2 = "0,%d,%d,%d" % (half, across, along)
        else:
            uv = "0,0,%d,%d" % ((across, along) if vertical else (along, across))
        keys = {"Type": "STRIP", "Image": image, "UV": uv, "Bounds": bounds}
        if wrap:
            keys["UV2"] = uv2
        if vertical:
            keys["Orientation"] = "VERTICAL"
        if not wrap:
            keys["Wrap"] = "FALSE"
        if offset:
            keys["Offset"] = offset
        keys["Priority"] = 3
        keys["ID"] = ident
        if prompt:
            keys["Prompt"] = prompt
        self.section("DIAL", **keys)

    def plate(self, x, y, text, ident, prompt, width=150):
        """A small brass plate button (the kit's BtnSmall)."""
        z = self.z
        w, h = z.small
        keys = {"Type": "TEXTBUTTON", "Image": "BtnSmall", "Transparent": "TRUE"}
        for i, state in enumerate(("Up", "Down", "Hilite", "Disable")):
            keys["UV" + state] = "0,%d,%d,%d" % (i * h, w, (i + 1) * h)
        keys["Location"] = self.pt(x, y)
        keys["Font"] = "CIC"
        keys["Justify"] = "CENTER"
        keys["TextLocation"] = "0,-1"
        keys["TextDownLocation"] = "0,1"
        keys["Text"] = text
        for state, colour in zip(("Up", "Down", "Hilite", "Disable"), (ENAMEL, ENAMEL, ENAMEL, DULL)):
            keys["TextColor" + state] = colour + ",255"
        keys["Priority"] = 6
        keys["ID"] = ident
        keys["Prompt"] = prompt
        self.section("CONTROL", **keys)

    def lamp(self, x, y, text, ident, prompt):
        """A check button with the kit's pilot lamp and its caption."""
        z = self.z
        c = 28 if z.width == 1024 else 22
        keys = {"Type": "TEXTCHECK", "Image": "BtnLamp", "Transparent": "TRUE"}
        for i, state in enumerate(("Up", "Down", "Hilite", "Disable", "UpOn", "DownOn", "HiliteOn", "DisableOn")):
            keys["UV" + state] = "0,%d,%d,%d" % (i * c, c, (i + 1) * c)
        keys["Location"] = self.pt(x, y)
        keys["Font"] = "CIC"
        keys["Justify"] = "LEFT"
        keys["TextLocation"] = "%d,%d" % (c + 6, z.s(6))
        keys["TextDownLocation"] = "0,0"
        keys["Text"] = text
        for state in ("Up", "Down", "UpOn", "DownOn"):
            keys["TextColor" + state] = ENGRAVED + ",255"
        for state in ("Hilite", "HiliteOn"):
            keys["TextColor" + state] = BRASS_LIGHT + ",255"
        for state in ("Disable", "DisableOn"):
            keys["TextColor" + state] = DULL + ",255"
        keys["Priority"] = 6
        keys["ID"] = ident
        keys["Prompt"] = prompt
        self.section("CONTROL", **keys)

    def night(self, bounds):
        """The red night filter the station base shows at night."""
        self.rect(*bounds, NIGHT, priority=2, ident=111, hidden=True)

    def readouts(self, x, y):
        """The station base's target read-outs: the range label and number
        (31, 32) and the damage (33), and the view-locked warning (34)."""
        self.caption(x, y, "Range", color=AMBER, ident=31, hidden=True)
        self.caption(x + 74, y, "", color=AMBER, ident=32, hidden=True)
        self.caption(x + 150, y, "", color=AMBER, ident=33, hidden=True)


def index_mark(L, x0, y0, x1, y1):
    L.rect(x0, y0, x1, y1, BRASS_LIGHT, priority=4)


def strip_4x(L, ident, bounds, prompt):
    """A bearing strip of the 4x scale: its 5760 units (1024 size) in two
    rows of the picture, the strip's two pieces."""
    z = L.z
    row = z.s(2880) if z.width != 1024 else 2880
    across = 28 if z.width == 1024 else 22
    L.section("DIAL", Type="STRIP", Image="BearingStrip4x", UV="0,0,%d,%d" % (row, across),
              Bounds=bounds, UV2="0,%d,%d,%d" % (across, row, 2 * across), Priority=3, ID=ident, Prompt=prompt)


def periscope(z):
    L = Station(z, """The attack periscope: the round field of view of the eyepiece with the
reticle the station draws, the true bearing above and the relative bearing
below it, the tilt on the right, the depth gauge with the periscope-height
mark and the hoist lever on the left, the training, tilt, magnification and
view-lock buttons, and the target's range and damage at the top right.""")
    L.section("DIALOG", Bounds=z.rect(0, 0, 1024, 768), ImageFolder=z.folder)
    L.viewport((212, 44, 812, 644))
    # Under the 3D view: what the eyepiece shows while the head is down in
    # its well or damaged, when the sim draws no view at all.
    L.rect(212, 44, 812, 644, SCOPE_DOWN, priority=-2)
    L.section("TEXT", Location=L.pt(512, 318), Font="DD14b" if z.width == 1024 else "CIC",
              Text="The periscope head is down", Justify="CENTER", Color=ENGRAVED, Priority=-1)
    L.section("TEXT", Location=L.pt(512, 346), Font="CIC", Text="Page Up or the hoist raises it",
              Justify="CENTER", Color=DULL_LIGHT, Priority=-1)
    L.picture(0, 0, 1024, RAIL_TOP, "PeriMask")
    L.night((212, 44, 812, 644))

    L.caption(24, 14, "PERISCOPE", color=BRASS_LIGHT)
    L.hints(24, 40, ("Right button: look with the mouse", "Z: 1x / 4x   arrows: train and tilt"))

    # True bearing above the eyepiece (with its label, 29), relative bearing
    # below it.
    L.strip(28, "BearingStrip", 1440, z.rect(362, 8, 662, 36), prompt="True bearing of the periscope")
    index_mark(L, 511, 4, 513, 40)
    L.caption(250, 14, "True", ident=29)
    L.strip(20, "BearingStrip", 1440, z.rect(362, 666, 662, 694), prompt="Bearing from the bow")
    index_mark(L, 511, 662, 513, 698)
    # The same two strips at 4x (35 relative, 36 true): four times the scale,
    # shown in place of 20 and 28 while the view is magnified.
    strip_4x(L, 36, z.rect(362, 8, 662, 36), "True bearing of the periscope, 4x")
    strip_4x(L, 35, z.rect(362, 666, 662, 694), "Bearing from the bow, 4x")
    L.plate(200, 662, "Train left", 10, "Train the periscope to port while held (Left arrow)")
    L.plate(674, 662, "Train right", 11, "Train the periscope to starboard while held (Right arrow)")

    # The tilt on the right. At 800 the window is shorter and set off so
    # that the marks fall where they do at 1024 (the station's pitch scale
    # differs between the two).
    if z.width == 1024:
        L.strip(21, "PeriTilt", 900, z.rect(866, 194, 894, 494), vertical=True, wrap=False,
                prompt="Tilt of the periscope head")
    else:
        x0, x1 = z.s(866), z.s(866) + 22
        L.strip(21, "PeriTilt", 900, "%d,%d,%d,%d" % (x0, 157, x1, 380), vertical=True, wrap=False,
                offset=6, prompt="Tilt of the periscope head")
    index_mark(L, 862, 343, 898, 345)
    # The tilt keys work as a control column: Up tilts the head down.
    L.plate(850, 146, "Tilt up", 13, "Tilt the head up while held (Down arrow)")
    L.plate(850, 506, "Tilt down", 12, "Tilt the head down while held (Up arrow)")
    L.lamp(862, 560, "4x", 22, "Magnification 1x or 4x (Z)")
    L.caption(940, 562, "1x", color=AMBER, ident=30)
    L.plate(850, 610, "Lock view", 24, "Keep the periscope on the marked target")

    # The depth gauge (0 to 18 m from the keel) and the height of the
    # periscope head on the same scale.
    top, bottom = 194, 494
    gx = z.s(168)
    gtop, gbottom = z.s(top), z.s(top) + z.s(bottom - top)
    L.section("CONTROL", Type="CUSTOM", Class="DIVEBUBBLE", Mode="THERMOMETER", Image="PeriDepth",
              UV="0,0,128,128", Bounds="%d,%d,%d,%d" % (gx, gtop, gx + 16, gbottom), Priority=3, ID=40,
              Prompt="Depth of the keel, 0 to 18 m: above the brass mark the head is dry")
    mark_w, mark_h = (24, 12) if z.width == 1024 else (19, 9)
    L.section("DIAL", Type="LINEAR", Image="PeriMark", UV="0,0,%d,%d" % (mark_w, mark_h),
              Low="%d,%d" % (gx - mark_w + 4, gbottom - mark_h // 2),
              High="%d,%d" % (gx - mark_w + 4, gtop - mark_h // 2),
              Width=mark_w, Height=mark_h, Transparent="TRUE", Priority=4, ID=26,
              Prompt="Height of the periscope head")
    L.caption(140, 168, "Depth", font="CIC")
    L.caption(28, 256, "Hoist", font="CIC")
    L.caption(36, 282, "Raise", font="CIC", color=DULL)
    L.caption(36, 426, "Lower", font="CIC", color=DULL)
    L.section("CONTROL", Type="MULTI", Count=3, Image="PeriLever", Transparent="TRUE",
              Bounds=z.rect(40, 300, 100, 420),
              UV1="0,0,%d,%d" % (z.s(60), z.s(120)), UV2="%d,0,%d,%d" % (z.s(60), z.s(120), z.s(120)),
              UV3="%d,0,%d,%d" % (z.s(120), z.s(180), z.s(120)), Priority=6, ID=27,
              Prompt="Periscope hoist: click to raise, again to lower, again to stop")

    L.readouts(700, 12)
    L.caption(412, 604, "View locked on the target", color=AMBER, ident=34, hidden=True)
    L.write("Periscope.DSF")


def bridge(z):
    L = Station(z, """The bridge watch: the whole screen is the view from the conning tower,
with the true bearing (12, plate 14) at the top, the tilt (13, plate 15) at
the bottom, the training buttons at the lower corners and the binocular
mask (16) over the view while the glasses are up.""")
    L.section("DIALOG", Bounds=z.rect(0, 0, 1024, 768), ImageFolder=z.folder)
    L.viewport((0, 0, 1024, RAIL_TOP))
    L.night((0, 0, 1024, RAIL_TOP))
    L.picture(0, 0, 1024, RAIL_TOP, "BinocMask", priority=1, ident=16)
    L.rect(356, 4, 668, 40, BRASS, priority=2, ident=14)
    L.strip(12, "BearingStrip", 1440, z.rect(362, 8, 662, 36), prompt="True bearing of the view")
    index_mark(L, 511, 4, 513, 40)
    L.rect(386, 660, 638, 696, BRASS, priority=2, ident=15)
    L.strip(13, "TiltStrip", 640, z.rect(392, 664, 632, 692), prompt="Tilt of the view")
    index_mark(L, 511, 660, 513, 696)
    # The hints in two lines: in one the box ran under the bearing strip at
    # 800.
    L.rect(12, 8, 350, 82, ENAMEL + ",160", priority=2)
    L.caption(24, 14, "BRIDGE", color=BRASS_LIGHT)
    L.hints(24, 40, ("Z: binoculars", "Right button: look with the mouse"))
    L.plate(24, 662, "Train left", 10, "Turn the view to port while held (Left arrow)")
    L.plate(850, 662, "Train right", 11, "Turn the view to starboard while held (Right arrow)")
    # The binocular mask is its own overlay (16), shown while the glasses
    # are up.
    L.write("Bridge.DSF")


def uzo(z):
    L = Station(z, """The UZO: the view from behind the target bearing transmitter on the
bridge with its model in front of the eye, the magnified view of its
binoculars (BinocView) in the sight at the top, the true bearing (12) and
the tilt (13, hidden) strips, the training buttons and the target's range
and damage.""")
    L.section("DIALOG", Bounds=z.rect(0, 0, 1024, 768), ImageFolder=z.folder)
    L.viewport((0, 0, 1024, RAIL_TOP), binoc=(312, 60, 712, 360))
    L.night((0, 0, 1024, RAIL_TOP))
    L.picture(296, 44, 728, 376, "UzoSight", priority=1)
    L.rect(356, 4, 668, 40, BRASS, priority=2, ident=14)
    L.strip(12, "BearingStrip", 1440, z.rect(362, 8, 662, 36), prompt="True bearing of the UZO")
    index_mark(L, 511, 4, 513, 40)
    # The tilt strip is shown only when the station is asked to; its plate
    # (15) with it.
    L.rect(386, 660, 638, 696, BRASS, priority=2, ident=15, hidden=True)
    L.strip(13, "TiltStrip", 640, z.rect(392, 664, 632, 692), prompt="Tilt of the UZO")
    L.rect(12, 8, 286, 82, ENAMEL + ",160", priority=2)
    L.caption(24, 14, "UZO", color=BRASS_LIGHT)
    L.hints(24, 40, ("Arrows: train and tilt", "Right button: mouse look"))
    L.plate(24, 662, "Train left", 10, "Turn the UZO to port while held (Left arrow)")
    L.plate(850, 662, "Train right", 11, "Turn the UZO to starboard while held (Right arrow)")
    L.readouts(700, 12)
    L.caption(412, 384, "View locked on the target", color=AMBER, ident=34, hidden=True)
    L.write("UZO.DSF")


# The identification book's pages: the sheet of tools/artgen/vessel_book.py,
# two columns of 880 x 600 pages.
BOOK_PAGES = 5
PAGE_W, PAGE_H = 880, 600


def vessel_id(z):
    L = Station(z, """The vessel identification book: a page for each ship class the missions
bring (side and plan silhouettes and the class's figures) in a brass-bound
cover; clicking the page turns to the next class (control 50).""")
    L.section("DIALOG", Bounds=z.rect(0, 0, 1024, 768), ImageFolder=z.folder)
    L.rect(0, 0, 1024, RAIL_TOP, "59,42,30", priority=1)
    L.rect(52, 36, 972, 676, BRASS, priority=1)
    L.rect(60, 44, 964, 668, "110,90,50", priority=1)
    L.caption(72, 14, "VESSEL IDENTIFICATION", color=BRASS_LIGHT)
    L.caption(660, 16, "Click the page to turn it", font="CIC")
    keys = {"Type": "MULTI", "Count": BOOK_PAGES, "Image": "VesselPages", "Bounds": z.rect(72, 56, 952, 656)}
    for n in range(BOOK_PAGES):
        x, y = (n % 2) * PAGE_W, (n // 2) * PAGE_H
        keys["UV%d" % (n + 1)] = "%d,%d,%d,%d" % (z.s(x), z.s(y), z.s(x + PAGE_W), z.s(y + PAGE_H))
    keys["Priority"] = 4
    keys["ID"] = 50
    keys["Prompt"] = "Click to turn to the next ship class"
    L.section("CONTROL", **keys)
    L.write("VesselID.DSF")


def main():
    for z in (Size(1024, "Interface", "1024"), Size(800, "Interface\\800", "800")):
        periscope(z)
        bridge(z)
        uzo(z)
        vessel_id(z)


if __name__ == "__main__":
    main()
