#!/usr/bin/env python3
"""Writes the layouts of the torpedo director (TDC.DSF), its side panel
(SLTDC.dsf) and the torpedo room (TorpStat.DSF) at every size.

Every screen is described once in the units of the 1024 x 768 screen;
DSF/800 is the same scaled by 0.78125 and DSF/ (the 640 x 480 screen) by
0.625 with the 800 pictures. The dials sit where tools/layouts/
torpedo_art.py engraved them. Run it from the repository root after
changing a screen:

    python3 tools/layouts/torpedo_layouts.py

and commit data/Sim/DSF with it. The element ids are the ones the stations
find their members by; every control and every element a player points at
carries a Prompt.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from torpedo_art import DIALS, PANEL_DIALS, ROOM_DIALS  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "data", "Sim", "DSF")

ENAMEL = "21,21,21"
ENGRAVED = "232,224,200"
DULL = "78,74,66"
INK = "43,33,24"
RED_INK = "139,26,26"
BRASS = "176,141,87"
BRASS_SHADOW = "110,90,50"
BAKELITE = "59,42,30"
AMBER = "224,160,48"

TUBE_STATES = ["Loaded", "Empty", "Loading", "Unloading", "No torpedoes", "Damaged"]
TORPEDO_TYPES = ["-", "G7a (T I)", "G7e (T II)", "G7e (T III)", "G7a FAT", "G7e LUT", "G7es (T IV)",
                 "G7e FAT II", "G7es (T V)"]


class Size:
    def __init__(self, width, folder, images):
        self.width = width
        self.k = width / 1024.0
        self.folder = folder
        self.images = images
        big = width == 1024
        self.plate = (300, 44) if big else (234, 34)
        self.small = (150, 36) if big else (118, 28)
        self.lamp = (28, 28) if big else (22, 22)

    def s(self, v):
        return int(round(v * self.k))


SIZES = [Size(1024, "1024", "Interface"), Size(800, "800", "Interface\\800"), Size(640, "", "Interface\\800")]


def states_uv(cell, on=False):
    w, h = cell
    keys = {}
    names = ["Up", "Down", "Hilite", "Disable"]
    for i, n in enumerate(names):
        keys["UV" + n] = "0,%d,%d,%d" % (i * h, w, (i + 1) * h)
    if on:
        for i, n in enumerate(names):
            keys["UV" + n + "On"] = "0,%d,%d,%d" % ((i + 4) * h, w, (i + 5) * h)
    return keys


class Layout:
    def __init__(self, z, comment):
        self.z = z
        self.lines = ["; " + l if l else ";" for l in comment.strip().splitlines()]
        self.lines.append("")

    def s(self, v):
        return self.z.s(v)

    def pt(self, x, y):
        return "%d,%d" % (self.s(x), self.s(y))

    def rect(self, l, t, r, b):
        return "%d,%d,%d,%d" % (self.s(l), self.s(t), self.s(r), self.s(b))

    def section(self, name, **keys):
        self.lines.append("[%s]" % name)
        for k, v in keys.items():
            self.lines.append("%s=%s" % (k, v))
        self.lines.append("")

    def text(self, x, y, text, font="DD14b", color=ENGRAVED, justify=None, ident=None, prompt=None, priority=3):
        keys = {"Location": self.pt(x, y), "Font": font, "Text": text, "Color": color, "Priority": priority}
        if justify:
            keys["Justify"] = justify
        if ident is not None:
            keys["ID"] = ident
        if prompt:
            keys["Prompt"] = prompt
        self.section("TEXT", **keys)

    def rectangle(self, l, t, r, b, color, ident=None, priority=1):
        keys = {"Bounds": self.rect(l, t, r, b), "Color": color, "Priority": priority}
        if ident is not None:
            keys["ID"] = ident
        self.section("RECTANGLE", **keys)

    def image(self, l, t, r, b, name, ident=None, uv=None, priority=1, prompt=None, clickable=False):
        keys = {"Image": name, "Bounds": self.rect(l, t, r, b), "Transparent": "TRUE",
                "Clickable": "TRUE" if clickable else "FALSE", "Priority": priority}
        if uv:
            keys["ImageUV"] = "%d,%d,%d,%d" % uv
        if ident is not None:
            keys["ID"] = ident
        if prompt:
            keys["Prompt"] = prompt
        self.section("IMAGE", **keys)

    def needle(self, cx, cy, r, cell, ident, prompt, priority=5, color=None):
        keys = {"Image": "TDCNeedles", "UV": "%d,0,%d,200" % (cell * 200, cell * 200 + 200),
                "Bounds": self.rect(cx - r, cy - r, cx + r, cy + r), "Transparent": "TRUE",
                "Priority": priority, "ID": ident, "Prompt": prompt}
        if color:
            keys["Color"] = color
        self.section("DIAL", **keys)

    def knob(self, cx, cy, r, ident, prompt, priority=6, resolution=None, limits=None, cell=0):
        keys = {"Type": "CUSTOM", "Class": "DIALSELECT", "Bounds": self.rect(cx - r, cy - r, cx + r, cy + r),
                "Image": "TDCNeedles", "UV": "%d,0,%d,200" % (cell * 200, cell * 200 + 200), "Transparent": "TRUE",
                "Width": self.s(2 * r), "Height": self.s(2 * r), "Priority": priority, "ID": ident,
                "Prompt": prompt}
        if limits:
            keys["UpperLimit"], keys["LowerLimit"] = limits
        if resolution:
            keys["Resolution"] = resolution
        self.section("CONTROL", **keys)

    def button(self, x, y, text, ident, prompt, kind="TEXTBUTTON", small=True, group=None, priority=None):
        cell = self.z.small if small else self.z.plate
        keys = {"Type": kind, "Image": "BtnSmall" if small else "BtnPlate", "Transparent": "TRUE"}
        keys.update(states_uv(cell, on=kind != "TEXTBUTTON"))
        keys.update({"Location": self.pt(x, y), "Font": "DD14b", "Justify": "CENTER", "TextLocation": "0,-2",
                     "TextDownLocation": "0,2", "Text": text, "TextColorUp": ENAMEL + ",255",
                     "TextColorDown": ENAMEL + ",255", "TextColorHilite": ENAMEL + ",255",
                     "TextColorDisable": DULL + ",255"})
        if kind != "TEXTBUTTON":
            keys.update({"TextColorUpOn": "139,26,26,255", "TextColorDownOn": "139,26,26,255",
                         "TextColorHiliteOn": "139,26,26,255", "TextColorDisableOn": DULL + ",255"})
        if group is not None:
            keys["Group"] = group
        if priority is not None:
            keys["Priority"] = priority
        keys["ID"] = ident
        keys["Prompt"] = prompt
        self.section("CONTROL", **keys)

    def check(self, x, y, text, ident, prompt, color=ENGRAVED, priority=None):
        keys = {"Type": "TEXTCHECK", "Image": "BtnLamp", "Transparent": "TRUE"}
        keys.update(states_uv(self.z.lamp, on=True))
        keys.update({"Location": self.pt(x, y), "Font": "DD14b", "Justify": "LEFT",
                     "TextLocation": "%d,%d" % (self.s(34), self.s(5)), "TextDownLocation": "0,0", "Text": text,
                     "TextColorUp": color + ",255", "TextColorDown": color + ",255",
                     "TextColorHilite": "227,201,139,255", "TextColorDisable": DULL + ",255",
                     "TextColorUpOn": color + ",255", "TextColorDownOn": color + ",255",
                     "TextColorHiliteOn": "227,201,139,255", "TextColorDisableOn": DULL + ",255",
                     "ID": ident, "Prompt": prompt})
        if priority is not None:
            keys["Priority"] = priority
        self.section("CONTROL", **keys)

    def cycle(self, x, y, items, ident, prompt, color=AMBER):
        keys = {"Type": "TEXTCYCLE", "Location": self.pt(x, y), "Font": "DD14b", "Color": color,
                "Disabled": DULL, "Justify": "LEFT", "Priority": 5, "ID": ident, "Prompt": prompt}
        for i, t in enumerate(items):
            keys["Item%d" % (i + 1)] = t
        self.section("CONTROL", **keys)

    def write(self, name):
        folder = os.path.join(ROOT, self.z.folder) if self.z.folder else ROOT
        with open(os.path.join(folder, name), "w", newline="\r\n") as f:
            f.write("\n".join(self.lines))


def light_uvs(layout):
    keys = {}
    for i in range(6):
        keys["Green%d" % (i + 1)] = "%d,0,%d,40" % (i * 40, i * 40 + 40)
        keys["Red%d" % (i + 1)] = "%d,40,%d,80" % (i * 40, i * 40 + 40)
        keys["Clear%d" % (i + 1)] = "%d,80,%d,120" % (i * 40, i * 40 + 40)
    layout.section("UVS", **keys)


TUBES = ["Tube %d" % (i + 1) for i in range(6)]


def director(z):
    L = Layout(z, """The torpedo data computer: the target's heading, bearing, range and speed,
the angle offset, the gyro and own heading, the torpedo's speed and the run
timers; tube selection, the automatic switch and fire.""")
    L.section("DIALOG", Bounds=L.rect(0, 0, 1024, 768), ImageFolder=z.images, Background="TDCFace")
    names = {
        "heading": "Target heading",
        "bearing": "Target bearing",
        "gyro": "Gyro angle",
        "timer": "Run time",
        "range": "Target range (km)",
        "speed": "Target speed (kn)",
        "torpedo": "Torpedo speed (kn)",
        "offset": "Angle offset",
    }
    for key, (cx, cy, r) in DIALS.items():
        L.text(cx, cy + r + 14, names[key], font="CIC", justify="CENTER")
    d = DIALS
    L.knob(*d["heading"], 17, "The target's heading relative to ours: turn it in manual")
    L.knob(*d["bearing"], 18, "The target's bearing from our bow: turn it in manual")
    L.needle(*d["gyro"], 2, 19, "Our heading", priority=4)
    L.needle(*d["gyro"], 3, 25, "Gyro angle of the bow tubes")
    L.needle(*d["gyro"], 3, 24, "Gyro angle of the stern tubes", color="180,180,180,255")
    L.needle(*d["timer"], 1, 26, "Run time of the solution; red hands: torpedoes running", color=AMBER + ",255")
    L.knob(*d["range"], 21, "The target's range: turn it in manual")
    L.knob(*d["speed"], 22, "The target's speed: turn it in manual")
    L.needle(*d["torpedo"], 1, 23, "The torpedo's speed at its setting", color=ENGRAVED + ",255")
    L.knob(*d["offset"], 20, "Angle offset: aims the spread ahead of or behind the solution")
    # The bottom band: switch, fire, tube, lights, solution and tube plate.
    L.check(40, 572, "Manual", 1, "Director automatic (off) or manual (on)")
    L.button(40, 630, "FIRE", 3, "Fire the selected tube", small=False)
    L.text(360, 646, "Tube", font="DD14b")
    L.cycle(420, 646, TUBES, 16, "The selected tube: click for the next, right click for the previous")
    for i in range(6):
        x = 316 + i * 58
        L.image(x, 582, x + 40, 622, "TDCLights", ident=4 + i, uv=(i * 40, 80, i * 40 + 40, 120), priority=3,
                prompt="Tube %d: green ready, red loading, dark empty" % (i + 1))
        L.rectangle(x, 624, x + 40, 628, BRASS, ident=10 + i)
        L.text(x + 20, 600 - 30, str(i + 1), font="CIC", justify="CENTER", priority=4)
    L.section("DIAL", Type="STRIP", Image="TDCSolution", UV="0,0,20,240", Bounds=L.rect(705, 571, 725, 691),
              Orientation="VERTICAL", Wrap="FALSE", Priority=3, ID=2,
              Prompt="Quality of the automatic solution")
    L.text(715, 700 - 4, "Solution", font="CIC", justify="CENTER")
    L.image(770, 572, 990, 692, "LMHtdc5", ident=111, priority=2, prompt="The boat's torpedo tubes")
    L.section("VIEWPORT", Bounds=L.rect(0, 0, 1024, 768))
    light_uvs(L)
    L.write("TDC.DSF")


def side_panel(z):
    left, top = 724, 110
    L = Layout(z, """The torpedo-data side panel: the director's values and inputs over any
station, with the tabs to the other side panels and the pin that holds it
out.""")
    bounds = L.rect(left, top, left + 300, top + 470)
    L.section("DIALOG", Bounds=bounds, ImageFolder=z.images)
    L.section("WINDOW", Bounds=bounds, OverlaysAreGlobal="TRUE", Background="NONE")
    # The tabs along the top: navigation, torpedo data, emergency, unit.
    tabs = [("Nav", "Navigation panel"), ("TDC", "Torpedo data panel"), ("Save", "Emergency orders panel"),
            ("Info", "Unit information panel")]
    for i, (caption, prompt) in enumerate(tabs):
        x = left + 6 + i * 72
        L.section("RECTANGLE", Bounds=L.rect(x, top, x + 68, top + 26), Color=BRASS if i != 1 else AMBER,
                  Priority=2, ID=204 + i, Prompt=prompt)
        L.section("TEXT", Location=L.pt(x + 34, top + 5), Font="CIC", Justify="CENTER", Text=caption,
                  Color=ENAMEL, Priority=3, Clickable="FALSE")
    L.image(left, top + 30, left + 300, top + 470, "SLTDCFace", priority=1)

    def at(key):
        cx, cy, r = PANEL_DIALS[key]
        return left + cx, top + 30 + cy, r

    labels = {"heading": "Heading", "bearing": "Bearing", "offset": "Offset", "range": "Range",
              "speed": "Speed", "torpedo": "Torpedo", "timer": "Run time"}
    for key in PANEL_DIALS:
        cx, cy, r = at(key)
        L.text(cx, cy + r + 6, labels[key], font="CIC", justify="CENTER")
    L.knob(*at("heading"), 222, "The target's heading: turn it in manual")
    L.knob(*at("bearing"), 223, "The target's bearing: turn it in manual")
    L.knob(*at("offset"), 225, "Angle offset")
    L.knob(*at("range"), 226, "The target's range: turn it in manual")
    L.knob(*at("speed"), 227, "The target's speed: turn it in manual")
    L.needle(*at("torpedo"), 1, 228, "The torpedo's speed", color=ENGRAVED + ",255")
    L.needle(*at("timer"), 1, 224, "Run time; red hands: torpedoes running", color=AMBER + ",255")
    y = top + 30 + 262
    L.check(left + 108, y + 4, "Manual", 212, "Director automatic (off) or manual (on)")
    for i in range(6):
        x = left + 108 + i * 26
        L.image(x, y + 44, x + 22, y + 66, "TDCLights", ident=215 + i, uv=(i * 40, 80, i * 40 + 40, 120),
                priority=3, prompt="Tube %d ready light" % (i + 1))
    L.cycle(left + 108, y + 76, TUBES, 221, "The selected tube: click for the next")
    L.button(left + 14, top + 420, "FIRE", 214, "Fire the selected tube")
    L.section("DIAL", Type="STRIP", Image="TDCSolution", UV="0,0,20,240",
              Bounds=L.rect(left + 272, top + 30 + 310, left + 284, top + 30 + 394), Orientation="VERTICAL",
              Wrap="FALSE", Priority=3, ID=213, Prompt="Quality of the automatic solution")
    L.check(left + 180, top + 424, "Hold", 208, "Hold the panel out")
    light_uvs(L)
    L.write("SLTDC.dsf")


def torpedo_room(z):
    L = Layout(z, """The torpedo room: page 1 the tubes (state, torpedo, minutes left; the type to
load from the racks; load and unload; the torpedo's settings), page 2 the
stores (the racks with the transfers under way, the deck containers).""")
    L.section("DIALOG", Bounds=L.rect(0, 0, 1024, 768), ImageFolder=z.images, Background="16HTorpStat")
    strings = TUBE_STATES + TORPEDO_TYPES + ["Stored", "Free", "In transfer", "-", "Unloading"]
    assert len(strings) == 20
    L.section("STRINGS", **{"String%d" % (i + 1): t for i, t in enumerate(strings)})
    L.section("DATA", TubeOffset=z.s(60), ReloadOffset=z.s(40), ExternalOffset=0)
    L.text(40, 26, "Torpedo room", font="DD14b", color=INK)
    L.button(300, 20, "Tubes", 40, "Page 1: the tubes", kind="TEXTRADIO", group=1)
    L.button(460, 20, "Stores", 41, "Page 2: the stores", kind="TEXTRADIO", group=1)
    L.text(40, 70, "Bow tubes", font="DD14b", color=INK, ident=55)
    L.text(140, 100, "State", font="CIC", color=INK)
    L.text(300, 100, "Torpedo", font="CIC", color=INK)
    L.text(520, 100, "Minutes", font="CIC", color=INK)
    # Tube rows: the last two are the stern tubes on a boat that has them.
    for i in range(6):
        y = 130 + i * 40 + (40 if i >= 4 else 0)
        L.button(30, y - 6, "%d" % (i + 1), 11 + i, "Show tube %d" % (i + 1), kind="TEXTRADIO", group=2)
        L.text(200, y, "", font="Courier", color=INK, ident=60 + i)
        L.text(300, y, "", font="Courier", color=INK, ident=70 + i)
        L.text(560, y, "", font="Courier", color=INK, ident=80 + i, justify="RIGHT")
    L.text(40, 290, "Stern tubes", font="DD14b", color=INK, ident=50)
    L.rectangle(30, 286, 626, 288, INK, ident=51)
    L.text(140, 300, "", font="CIC", color=INK, ident=52)
    L.text(300, 300, "", font="CIC", color=INK, ident=53)
    L.text(520, 300, "", font="CIC", color=INK, ident=54)
    # The racks: the forward room's four kinds, the aft room's two.
    L.text(40, 420, "Load next", font="DD14b", color=INK)
    for k in range(4):
        y = 456 + k * 36
        L.button(30, y - 8, "Fwd", 20 + k, "Load this kind next into the bow tube", kind="TEXTRADIO", group=3)
        L.text(200, y, "", font="Courier", color=INK, ident=90 + k)
        L.text(560, y, "", font="Courier", color=INK, ident=120 + k, justify="RIGHT")
    for k in range(2):
        y = 600 + k * 36
        L.button(30, y - 8, "Aft", 24 + k, "Load this kind next into the stern tube", kind="TEXTRADIO", group=3)
        L.text(200, y, "", font="Courier", color=INK, ident=94 + k)
        L.text(560, y, "", font="Courier", color=INK, ident=124 + k, justify="RIGHT")
    # Page 2: the racks with the transfers, and the deck containers.
    # The lists lie over the tube board's headings (their paper hides them);
    # the stern heading stays above the aft list.
    for ident, (l, t, b) in ((170, (24, 64, 282)), (171, (24, 312, 462))):
        L.section("CONTROL", Type="LISTBOX", Bounds=L.rect(l, t, l + 608, b), ID=ident, Font="Courier",
                  BackgroundColor="233,223,197",
                  ItemHeight=z.s(18), TextColor=INK, TextSelectColor="139,26,26", SelectStyle="UNDERLINE",
                  SelectColor="139,26,26", Priority=5, Transparent="TRUE", Col1Width=z.s(200),
                  Col2Width=z.s(260), Col3Width=z.s(100),
                  Prompt="Forward room: click a transfer to cancel it" if ident == 170
                  else "Aft room: click a transfer to cancel it")
    L.rectangle(24, 466, 632, 660, "201,188,152", ident=129, priority=6)
    for k in range(4):
        y = 482 + k * 44
        L.text(40, y, "", font="Courier", color=INK, ident=150 + k, priority=7)
        L.text(300, y, "", font="Courier", color=INK, ident=154 + k, priority=7, justify="RIGHT")
        L.button(330, y - 8, "To bow", 140 + k, "Bring one below to the forward room (surfaced)", priority=7)
        L.button(480, y - 8, "To stern", 144 + k, "Bring one below to the aft room (surfaced)", priority=7)
    L.button(30, 664, "Cancel", 160, "Cancel the selected transfer")
    L.button(300, 664, "Load", 9, "Load the selected tube with the kind chosen")
    L.button(460, 664, "Unload", 10, "Unload the selected tube into its room")
    # The settings instruments.
    cx, cy, r = ROOM_DIALS["depth"]
    L.knob(cx, cy, r, 2, "Running depth of the torpedo")
    L.text(cx, cy + r + 14, "Depth (m)", font="CIC", justify="CENTER")
    cx, cy, r = ROOM_DIALS["speed"]
    L.needle(cx, cy, r, 1, 1, "The torpedo's speed", color=ENGRAVED + ",255")
    L.text(cx, cy + r + 14, "Speed (kn)", font="CIC", justify="CENTER")
    L.check(690, 260, "Manual settings", 8, "The crew sets the torpedo (off) or you do (on)")
    L.cycle(860, 290, ["Slow", "Medium", "Fast"], 3, "The torpedo's speed setting")
    L.cycle(860, 290, ["Slow", "Fast"], 4, "The torpedo's speed setting")
    L.text(690, 290, "Speed setting", font="CIC", ident=5)
    L.text(690, 310, "two speeds", font="CIC", ident=6, color=DULL)
    L.text(690, 290, "One speed only", font="CIC", ident=7, color=DULL)
    cx, cy, r = ROOM_DIALS["range"]
    L.knob(cx, cy, r, 32, "Run range before the pattern begins")

    cx, cy, r = ROOM_DIALS["pattern"]
    L.needle(cx, cy, r, 1, 33, "Pattern leg length", color=ENGRAVED + ",255")
    L.text(838, 520, "Run range (km) and pattern leg (m)", font="CIC", justify="CENTER", ident=34)
    L.check(690, 350, "Starboard", 30, "Pattern turns to port (off) or starboard (on)")
    L.check(850, 350, "1600 m leg", 31, "Pattern leg of 800 m (off) or 1600 m (on)")
    L.section("VIEWPORT", Bounds=L.rect(0, 0, 1024, 768))
    L.write("TorpStat.DSF")


if __name__ == "__main__":
    for z in SIZES:
        director(z)
        side_panel(z)
        torpedo_room(z)
