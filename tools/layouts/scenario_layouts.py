#!/usr/bin/env python3
"""Writes the layouts of the mission screens beside the briefing at both
screen sizes: the area chart (ScenarioArea), the boat and its insignia
(ScenarioSub), the random mission generator (ScenarioGen), the chart panel
and window of the front end's map (ChartInfo, ChartWindow) and the front
end's numbering of the chart's symbol sheet (MapIcons.DSF).

Run it from the repository root after changing a screen:

    python3 tools/layouts/scenario_layouts.py

and commit data/Shell/DSF with it. The screens are described in the units of
the 1024 x 768 screen, as in shell_layouts.py, whose kit it uses.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chart_layouts  # noqa: E402
from shell_layouts import (AMBER, BRASS, BRASS_LIGHT, DULL, ENAMEL, ENGRAVED, INK, PANEL_X, PAPER,  # noqa: E402
                           ROOT, Layout, Size, paper_list)

STEP = 52


def cycle(lay, x, y, w, label, ident, items):
    """A setting that steps through its words on a click (back on a right
    click), on a brass plate with its label to the left."""
    z = lay.z
    lay.text(x, y + 6, label, font="CIC", color=ENGRAVED)
    lay.rectangle(x + 150, y, x + 150 + w, y + 28, BRASS)
    lay.rectangle(x + 152, y + 2, x + 148 + w, y + 26, ENAMEL)
    keys = {"Type": "TEXTCYCLE", "Location": z.pt(x + 160, y + 6), "Font": "CIC", "Color": AMBER,
            "Disabled": DULL, "Justify": "LEFT", "Priority": 5, "ID": ident,
            "Prompt": "#{GEN_PROMPT}#"}
    for i, item in enumerate(items):
        keys["Item%d" % (i + 1)] = "#{%s}#" % item
    lay.section("CONTROL", **keys)


def frame(lay, l, t, r, b, width=6):
    """A brass frame round a picture the screen draws below its controls."""
    for box in ((l - width, t - width, r + width, t), (l - width, b, r + width, b + width),
                (l - width, t, l, b), (r, t, r + width, b)):
        lay.rectangle(*box, BRASS)


def area(size):
    lay = Layout(size, """The area chart of the chosen mission: the chart (MAPDISPLAY) with the
bases of the mission's date, the boat and the positions to reach; the
missions (7311), zoom in and out and back to the boat (3001-3003), the
briefing (7002), the boat (9002), Start (7398) and Back (7399).""")
    lay.dialog("MenuBack")
    z = lay.z
    lay.text(320, 56, "AREA_TITLE", color=ENAMEL, justify="CENTER")
    frame(lay, 40, 150, 620, 716)
    lay.section("CONTROL", Type="CUSTOM", Class="MAPDISPLAY", Location=z.pt(40, 150), Map="Chart",
                Width=z.s(580), Height=z.s(566), WidthExt=1024, HeightExt=1024, ID=8100)
    lay.text(822, 182, "AREA_HEADING", justify="CENTER")
    paper_list(lay, 672, 206, 972, 316, 7311)
    lay.text(822, 326, "", font="CIC", color=AMBER, justify="CENTER", ident=8101, literal=True)
    small = [("AREA_ZOOM_IN", 3001, 672), ("AREA_ZOOM_OUT", 3002, 822)]
    for token, ident, x in small:
        lay.button(x, 352, token, ident, sheet="BtnSmall")
    lay.button(PANEL_X, 352 + 44, "AREA_CENTRE", 3003)
    lay.button(PANEL_X, 396 + STEP, "AREA_BRIEFING", 7002)
    lay.button(PANEL_X, 396 + 2 * STEP, "BRIEF_BOAT", 9002)
    lay.button(PANEL_X, 396 + 3 * STEP + 12, "BRIEF_START", 7398, keycmd="OKAY")
    lay.button(PANEL_X, 396 + 4 * STEP + 12, "MENU_BACK", 7399, keycmd="CANCEL")
    lay.write("ScenarioArea.DSF")


def boat(size):
    lay = Layout(size, """The boat of the chosen mission: its model turning in the picture (7320,
turned and zoomed through the trackball 7321 over it), the insignia on the
tower shown left, right and ahead (7322-7324) with the key that changes it
(7325), the boat's description (7314), the missions (7311), the briefing
(7002), the area (8002), Start (7398) and Back (7399).""")
    lay.dialog("MenuBack")
    z = lay.z
    lay.text(320, 56, "BOAT_TITLE", color=ENAMEL, justify="CENTER")
    frame(lay, 40, 150, 620, 470)
    lay.section("IMAGE", Bounds=z.rect(40, 150, 620, 470), Image="32LrBlank", ID=7320, Priority=2)
    lay.section("CONTROL", Type="TRACKBALL", Bounds=z.rect(40, 150, 620, 470), Yaw=90, Distance=80,
                DistanceMin=20, DistanceMax=240, PitchMin=-30, Pitch=0, PitchMax=30, Priority=4, ID=7321)
    lay.rectangle(34, 486, 626, 722, BRASS)
    lay.rectangle(40, 492, 620, 716, ENAMEL)
    lay.text(330, 500, "BOAT_INSIGNIA", justify="CENTER")
    for i, (token, ident) in enumerate((("BOAT_PORT", 7322), ("BOAT_STARBOARD", 7323), ("BOAT_AHEAD", 7324))):
        x = 110 + i * 170
        lay.rectangle(x - 4, 532, x + 68, 604, BRASS_LIGHT)
        lay.rectangle(x - 2, 534, x + 66, 602, PAPER)
        lay.section("IMAGE", Bounds=z.rect(x, 536, x + 64, 600), Image="32LrBlank", ID=ident, Priority=3,
                    Transparent="TRUE")
        lay.text(x + 32, 612, token, font="CIC", justify="CENTER")
    lay.button(180, 650, "BOAT_CHANGE", 7325)
    lay.text(822, 182, "BOAT_HEADING", justify="CENTER")
    paper_list(lay, 672, 206, 972, 316, 7311)
    paper_list(lay, 672, 330, 972, 500, 7314, select=False)
    lay.button(PANEL_X, 512, "AREA_BRIEFING", 7002)
    lay.button(PANEL_X, 512 + STEP, "BRIEF_AREA", 8002)
    lay.button(PANEL_X, 512 + 2 * STEP + 8, "BRIEF_START", 7398, keycmd="OKAY")
    lay.button(PANEL_X, 512 + 3 * STEP + 8, "MENU_BACK", 7399, keycmd="CANCEL")
    lay.write("ScenarioSub.DSF")


def generator(size):
    lay = Layout(size, """The random mission: the nine settings (9401-9409), each a word that
steps on a click, the area chart (8002), the boat (9002), Start (7398) and
Back (7399).""")
    lay.dialog("MenuBack")
    lay.text(320, 56, "GEN_TITLE", color=ENAMEL, justify="CENTER")
    lay.rectangle(40, 150, 620, 716, BRASS)
    lay.rectangle(46, 156, 614, 710, ENAMEL)
    lay.text(330, 168, "GEN_ORDERS", justify="CENTER")
    settings = [
        ("GEN_KIND", 9401, ["GEN_CONVOY", "GEN_WARSHIPS", "GEN_SUBS"]),
        ("GEN_PERIOD", 9402, ["GEN_EARLY", "GEN_MIDDLE", "GEN_LATE"]),
        ("GEN_AREA", 9403, ["GEN_AREA_%d" % i for i in range(7)]),
        ("GEN_WEATHER", 9404, ["GEN_WEATHER_%d" % i for i in range(6)]),
        ("GEN_TIME", 9405, ["GEN_TIME_%d" % i for i in range(6)]),
        ("GEN_SIZE", 9406, ["GEN_SMALL", "GEN_MEDIUM", "GEN_LARGE"]),
        ("GEN_ESCORT", 9407, ["GEN_NO", "GEN_YES"]),
        ("GEN_BOAT", 9408, ["GEN_BOAT_%d" % i for i in range(13)]),
        ("GEN_APPROACH", 9409, ["GEN_AHEAD", "GEN_ABEAM", "GEN_ASTERN"]),
    ]
    for i, (label, ident, items) in enumerate(settings):
        cycle(lay, 72, 210 + i * 54, 370, label, ident, items)
    lay.text(822, 182, "GEN_HEADING", justify="CENTER")
    lay.section("IMAGE", Bounds=lay.z.rect(672, 216, 972, 366), Image="ScenPicture", ID=7400)
    lay.button(PANEL_X, 396, "BRIEF_AREA", 8002)
    lay.button(PANEL_X, 396 + STEP, "BRIEF_BOAT", 9002)
    lay.button(PANEL_X, 396 + 2 * STEP + 12, "BRIEF_START", 7398, keycmd="OKAY")
    lay.button(PANEL_X, 396 + 3 * STEP + 12, "MENU_BACK", 7399, keycmd="CANCEL")
    lay.write("ScenarioGen.DSF")


# The panel's dialog strings, by number: 1 the position heading, 2 a base,
# 3.. the unit types by category (ship 0, submarine 17, aircraft 20, vehicle
# 27, emplacement 34, personnel 42, ordnance 44, each plus its type number,
# plus 3), 50-52 the side formats, 53 a sunk unit's number, 54 its mission.
TYPE_TEXTS = {0: "Unit", 1: "Position", 2: "Naval base", 3: "Ship"}
SHIP_TYPES = ["Ship", "Battleship", "Battlecruiser", "Heavy cruiser", "Light cruiser", "Destroyer",
              "Destroyer escort", "Frigate", "Corvette", "Aircraft carrier", "Escort carrier", "Minesweeper",
              "Replenishment ship", "Landing ship", "Merchant", "Tanker", "Trawler"]
for i, t in enumerate(SHIP_TYPES):
    TYPE_TEXTS[3 + i] = t
for i, t in enumerate(["Submarine", "Submarine", "Midget submarine"]):
    TYPE_TEXTS[20 + i] = t
for i, t in enumerate(["Aircraft", "Fighter", "Bomber", "Patrol aircraft", "Flying boat", "Transport",
                       "Seaplane"]):
    TYPE_TEXTS[23 + i] = t
for i, t in enumerate(["Vehicle"] * 7):
    TYPE_TEXTS[30 + i] = t
for i, t in enumerate(["Emplacement", "Coastal battery", "Flak battery", "Searchlight", "Radar station",
                       "Bunker", "Pen", "Emplacement"]):
    TYPE_TEXTS[37 + i] = t
TYPE_TEXTS[45] = "Troops"
TYPE_TEXTS[46] = "Troops"
TYPE_TEXTS[47] = "Ordnance"
TYPE_TEXTS[48] = "Torpedo"
TYPE_TEXTS[49] = "Missile"
FORMATS = {50: "Neutral %s", 51: "Allied %s", 52: "Axis %s", 53: "Sunk on patrol %d", 54: "Mission"}


def chart_info(size):
    z = Size(size.width)
    lay = Layout(z, """The panel beside the front end's chart: what the pointer rests on, in up
to eleven lines (502-512), from the dialog strings below (numbered from 0).
It keeps its pixel size on the 800 screen, as the sea chart's panel does.""")
    strings = [FORMATS.get(i, TYPE_TEXTS.get(i, "")) for i in range(55)]
    # The area map puts the panel 8 pixels right of an icon, or 144 left of
    # one near the right edge, and at most 56 above it from 88 lines over the
    # bottom: 136 by 144 stays on the screen and off the icon. An icon fills
    # ten lines at most; the eleventh is the panel's and stays hidden.
    lay.section("DIALOG", Bounds="0,0,136,144", ImageFolder=z.folder)
    lay.section("WINDOW", Bounds="0,0,136,144")
    lay.section("STRINGS", **{"String%d" % (i + 1): t for i, t in enumerate(strings)})
    lay.section("RECTANGLE", Bounds="0,0,136,144", Color=BRASS)
    lay.section("RECTANGLE", Bounds="2,2,134,142", Color=PAPER)
    for i in range(11):
        lay.section("TEXT", Location="8,%d" % (4 + 13 * i), Font="Helvetica12", Text="", Color=INK,
                    MaxLength=124, Priority=4, ID=502 + i)
    lay.write("ChartInfo.DSF")

    lay = Layout(z, """The window of the front end's chart: its frame, and the small chart of
the ocean (MAPTHUMBNAIL) bound to the chart, with the chart's frame drawn on it
in the window's pass (the thumbnail's Priority + 1). The pictures are 3:2.""")
    # In the empty lower half of the patrol area's brass panel, under its
    # buttons. A window smaller than the screen has a layer of its own: its
    # elements are placed from its top left.
    lay.section("DIALOG", Bounds=z.rect(680, 490, 964, 690), ImageFolder=z.folder)
    lay.section("WINDOW", Bounds=z.rect(680, 490, 964, 690), Background="NONE")
    lay.rectangle(0, 0, 284, 200, BRASS)
    lay.rectangle(3, 3, 281, 197, ENAMEL)
    thumb = z.rect(10, 12, 274, 188)
    lay.section("CONTROL", Type="CUSTOM", Class="MAPTHUMBNAIL", Location=z.pt(10, 12), Width=z.s(264),
                Height=z.s(176), Priority=4, Color="255,255,255,255", IndicatorColor="139,26,26,255",
                InsetX=0, InsetY=0, Thumbnail1="ThumbFine", Area1="-26,58,-2,42", Bounds1=thumb,
                UV1="0,0,240,160", Thumbnail2="ThumbCoarse", Area2="-30,60,0,40", Bounds2=thumb,
                UV2="0,0,240,160", ID=9100)
    lay.write("ChartWindow.DSF")


def map_icons():
    """The sheet of the sea chart in the front end's numbering: 0 a sunk
    unit, 7-9 the bases of the allied, axis and neutral sides, 10-33 the
    unit symbols (merchant, warship, submarine, aircraft, ordnance, ground;
    allied, axis, neutral, unknown), 50 a numbered marker."""
    _, sheet = chart_layouts.sheet()
    table = {}
    ring = sheet[0]
    for i in range(115):
        table[i] = ring
    table[0] = sheet[113]
    table[7], table[8], table[9] = sheet[93], sheet[94], sheet[95]
    for base, first in ((10, 69), (14, 73), (18, 77), (22, 81), (26, 85), (30, 89)):
        for side in range(4):
            table[base + side] = sheet[first + side]
    table[50] = sheet[96]
    for width, folder in (("1024", "Interface"), ("800", "Interface\\800")):
        lines = ["; The chart's symbol sheet in the front end's numbering of its images",
                 "; (written by tools/layouts/scenario_layouts.py).",
                 "[ICONS]", "ImageFolder=%s" % folder, "Texture=MapIcons", "Count=%d" % len(table), ""]
        for i in range(len(table)):
            x0, y0, x1, y1, (rx, ry) = table[i]
            lines += ["[ICON]", "uv=%d,%d,%d,%d" % (x0, y0, x1, y1), "reg=%d,%d" % (rx, ry), ""]
        path = os.path.join(ROOT, width, "MapIcons.DSF")
        with open(path, "w", newline="\r\n") as f:
            f.write("\n".join(lines))


if __name__ == "__main__":
    for width in (1024, 800):
        size = Size(width)
        area(size)
        boat(size)
        generator(size)
        chart_info(size)
    map_icons()
