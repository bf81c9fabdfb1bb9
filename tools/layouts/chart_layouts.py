#!/usr/bin/env python3
"""Writes the charts station's symbol sheet and its layouts at every size.

The symbol sheet (tools/artgen/svg/map-icons.svg, drawn by the art kit as
MapIcons) holds every picture the sea chart draws at a position: ships,
submarines, aircraft, torpedoes and ground units in the four side colours
(allied, axis, neutral, unknown), the group, escort group, wolf pack and
air group frames, the land bases of the three sides, the navigation
objective, the destroyed mark and the map note. MapIcons.DSF tells the chart
which rectangle of the sheet each numbered image is. The sheet has the same
pixels at both screen sizes, so the icons stay legible on the 800 screen.

Run it from the repository root after changing a picture or a layout:

    python3 tools/layouts/chart_layouts.py

and commit tools/artgen/svg/map-icons.svg and data/Sim/DSF with it.
"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SIZES = {"1024": 1.0, "800": 0.78125}

CELL = 24
COLUMNS = 10
SHEET = 256
# allied, axis, neutral, unknown
SIDES = ["chart-allied", "chart-axis", "chart-neutral", "chart-unknown"]


def write(path, text):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", newline="\r\n") as f:
        f.write(text)


# ---- the symbol sheet ------------------------------------------------------
# Each drawing is SVG in a 24 x 24 cell, the position at its centre (12, 12),
# north up; {fill} is the side colour.
UNIT_SHAPES = {
    # a merchant or large ship: a full hull
    "large": '<path d="M12 2 L16 7 L16 18 L14 22 L10 22 L8 18 L8 7 Z" fill="{fill}" stroke="@ink@" stroke-width="1"/>'
             '<rect x="10.5" y="10" width="3" height="4" fill="@paper@"/>',
    # any other unit: a ring
    "other": '<circle cx="12" cy="12" r="6" fill="{fill}" stroke="@ink@" stroke-width="1"/>',
    # a warship: a narrow hull with a gun turret
    "ship": '<path d="M12 1 L15 6 L15 19 L12 23 L9 19 L9 6 Z" fill="{fill}" stroke="@ink@" stroke-width="1"/>'
            '<circle cx="12" cy="8" r="1.6" fill="@paper@"/><circle cx="12" cy="16" r="1.6" fill="@paper@"/>',
    # a submarine: a cigar with its conning tower
    "sub": '<path d="M12 2 Q15 6 14.5 12 L14 20 Q12 23 10 20 L9.5 12 Q9 6 12 2 Z" fill="{fill}" stroke="@ink@" stroke-width="1"/>'
           '<rect x="10.5" y="8" width="3" height="5" rx="1" fill="@paper@" stroke="@ink@" stroke-width="0.6"/>',
    # an aircraft from above
    "aircraft": '<path d="M12 2 L13.3 9 L22 12 L22 14 L13.3 13 L13 19 L16 21 L16 22 L8 22 L8 21 L11 19 L10.7 13 L2 14 L2 12 L10.7 9 Z" '
                'fill="{fill}" stroke="@ink@" stroke-width="0.8"/>',
    # a torpedo: a thin bar with its fins
    "torpedo": '<rect x="10.5" y="3" width="3" height="17" rx="1.5" fill="{fill}" stroke="@ink@" stroke-width="0.8"/>'
               '<path d="M9 20 L15 20 L12 17 Z" fill="@ink@"/>',
    # vehicles, emplacements and troops: a square
    "ground": '<rect x="6" y="6" width="12" height="12" fill="{fill}" stroke="@ink@" stroke-width="1"/>'
              '<path d="M6 6 L18 18 M18 6 L6 18" stroke="@paper@" stroke-width="1"/>',
}

# A group is a frame with what it is inside.
GROUP_INSIDE = {
    "shipgroup": '<path d="M7 8 L9 10 L9 15 L7 17 L5 15 L5 10 Z M12 6 L14 8 L14 16 L12 18 L10 16 L10 8 Z M17 8 L19 10 L19 15 L17 17 L15 15 L15 10 Z" fill="@paper@"/>',
    "othergroup": '<circle cx="12" cy="12" r="3.5" fill="@paper@"/>',
    "escort": '<path d="M12 5 L18 12 L12 19 L6 12 Z" fill="@paper@"/><path d="M12 8 L15 12 L12 16 L9 12 Z" fill="{fill}"/>',
    "wolfpack": '<path d="M8 6 Q10 9 9.5 12 L9 17 Q8 19 7 17 L6.5 12 Q6 9 8 6 Z M16 6 Q18 9 17.5 12 L17 17 Q16 19 15 17 L14.5 12 Q14 9 16 6 Z" fill="@paper@"/>',
    "airgroup": '<path d="M12 5 L12.8 10 L19 12 L19 13.5 L12.8 13 L12.6 17 L14.5 18.5 L9.5 18.5 L11.4 17 L11.2 13 L5 13.5 L5 12 L11.2 10 Z" fill="@paper@"/>',
}


def group_shape(inside):
    return ('<rect x="2" y="3" width="20" height="18" rx="3" fill="{fill}" stroke="@ink@" stroke-width="1.2"/>'
            + GROUP_INSIDE[inside])


# The images of the table in their order: (first index, drawing, sided).
SIDED = [
    (69, UNIT_SHAPES["large"]),
    (73, UNIT_SHAPES["ship"]),
    (77, UNIT_SHAPES["sub"]),
    (81, UNIT_SHAPES["aircraft"]),
    (85, UNIT_SHAPES["torpedo"]),
    (89, UNIT_SHAPES["ground"]),
    (97, group_shape("shipgroup")),
    (101, group_shape("escort")),
    (105, group_shape("wolfpack")),
    (109, group_shape("airgroup")),
]

BASE = ('<rect x="0.5" y="0.5" width="19" height="11" fill="{fill}" stroke="@ink@" stroke-width="1"/>'
        '<path d="M10 2 L10 9 M7 4 L13 4 M6 7 Q10 11 14 7" fill="none" stroke="@paper@" stroke-width="1.3"/>')
# Drawn light, so the chart's tint gives it its colour.
OBJECTIVE = ('<path d="M3 1 L3 20" stroke="@ink@" stroke-width="1.5"/>'
             '<path d="M3.7 1.5 L18 5.5 L3.7 10 Z" fill="@paper@" stroke="@ink@" stroke-width="0.8"/>'
             '<circle cx="10" cy="16" r="3.5" fill="none" stroke="@paper@" stroke-width="1.5"/>')
DESTROYED = '<path d="M5 5 L19 19 M19 5 L5 19" stroke="@red-ink@" stroke-width="3" stroke-linecap="round"/>'
NOTE = ('<path d="M2 3 L18 3 L18 17 L14 20 L2 20 Z" fill="@paper@" stroke="@ink@" stroke-width="1"/>'
        '<path d="M14 20 L14 17 L18 17" fill="@paper-shadow@" stroke="@ink@" stroke-width="0.8"/>'
        '<path d="M5 8 L15 8 M5 11 L15 11 M5 14 L12 14" stroke="@ink@" stroke-width="0.8"/>'
        '<circle cx="10" cy="3.5" r="2" fill="@red-ink@"/>')


def sheet():
    """The SVG of the sheet and the table of (uv rectangle, registration) by image."""
    cells = []  # (index, x, y, w, h, reg, svg)
    slot = [0]

    def place(index, w, h, reg, body):
        c = slot[0]
        slot[0] += 1
        x = (c % COLUMNS) * CELL
        y = (c // COLUMNS) * CELL
        cells.append((index, x, y, w, h, reg, body))

    for first, body in SIDED:
        for s, side in enumerate(SIDES):
            place(first + s, CELL, CELL, (-12, -12), body.replace("{fill}", "@%s@" % side))
    # 72 + side: other units; 100 + side: other groups (they fill the gaps
    # the side rows leave).
    place(72, CELL, CELL, (-12, -12), UNIT_SHAPES["other"].replace("{fill}", "@chart-allied@"))
    place(100, CELL, CELL, (-12, -12), group_shape("othergroup").replace("{fill}", "@chart-allied@"))
    for s, side in enumerate(["chart-allied", "chart-axis", "chart-neutral"]):
        place(93 + s, 20, 12, (-10, -6), BASE.replace("{fill}", "@%s@" % side))
    place(96, 20, 21, (-4, -20), OBJECTIVE)
    place(113, CELL, CELL, (-12, -12), DESTROYED)
    place(114, 20, 21, (-10, -10), NOTE)
    # The first images (0 .. 68) are the plain unit rings of the four sides,
    # for whoever numbers a unit without a picture of its own.
    rings = []
    for s, side in enumerate(SIDES):
        rings.append(slot[0])
        place(-1 - s, CELL, CELL, (-12, -12), UNIT_SHAPES["other"].replace("{fill}", "@%s@" % side))

    table = {}
    for index, x, y, w, h, reg, _ in cells:
        if index >= 0:
            table[index] = (x, y, x + w, y + h, reg)
    # 72 + side and 100 + side run into the rows after them (72 + 1 is the
    # allied warship): only 72 and 100 have pictures of their own.
    ring_cells = [c for c in cells if c[0] < 0]
    for i in range(69):
        _, x, y, w, h, reg, _ = ring_cells[i % 4]
        table[i] = (x, y, x + w, y + h, reg)

    parts = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- The sea chart\'s symbol sheet, written by tools/layouts/chart_layouts.py:',
             '     units in the four side colours, groups, bases, the objective flag,',
             '     the destroyed mark and the map note, each in its 24 x 24 cell. -->',
             '<svg xmlns="http://www.w3.org/2000/svg" width="@W@" height="@H@" viewBox="0 0 %d %d">' % (SHEET, SHEET)]
    for index, x, y, w, h, reg, body in cells:
        parts.append('  <g transform="translate(%d %d)">%s</g>' % (x, y, body))
    parts.append('</svg>')
    return "\n".join(parts) + "\n", table


def map_icons_dsf(table, folder):
    lines = ["; The chart's symbol sheet: the rectangle of every numbered image of",
             "; MapIcons and the point of it that sits on the position (written by",
             "; tools/layouts/chart_layouts.py).",
             "[ICONS]",
             "ImageFolder=%s" % folder,
             "Texture=MapIcons",
             "Count=%d" % (max(table) + 1),
             ""]
    for i in range(max(table) + 1):
        x0, y0, x1, y1, reg = table[i]
        lines += ["[ICON]", "uv=%d,%d,%d,%d" % (x0, y0, x1, y1), "reg=%d,%d" % reg, ""]
    return "\n".join(lines)


# ---- layouts ---------------------------------------------------------------
# Everything below is described in the units of the 1024 x 768 screen and
# scaled for the 800 one.

def scaled(size):
    f = SIZES[size]

    def sc(*values):
        return ",".join(str(int(round(v * f))) for v in values)
    return sc


def folder_of(size):
    return "Interface" if size == "1024" else "Interface\\800"


ENGRAVED = "232,224,200"
INK = "43,33,24"
BRASS = "176,141,87"


def small_button(sc, size, x, y, text, ident, check=False):
    w, h = (150, 36) if size == "1024" else (118, 28)
    lines = ["[CONTROL]", "Type=%s" % ("TEXTCHECK" if check else "TEXTBUTTON"), "Image=BtnSmall", "Transparent=TRUE"]
    names = ["Up", "Down", "Hilite", "Disable", "UpOn", "DownOn", "HiliteOn", "DisableOn"]
    for i, name in enumerate(names[:8 if check else 4]):
        lines.append("UV%s=0,%d,%d,%d" % (name, i * h, w, (i + 1) * h))
    lines += ["Location=%s" % sc(x, y), "Font=CIC", "Justify=CENTER", "TextLocation=0,%d" % (-1),
              "TextDownLocation=0,1", "Text=%s" % text]
    for name in names[:8 if check else 4]:
        colour = "78,74,66,255" if "Disable" in name else "21,21,21,255"
        lines.append("TextColor%s=%s" % (name, colour))
    lines += ["ID=%d" % ident, ""]
    return lines


def charts_dsf(size):
    sc = scaled(size)
    out = ["; The charts station: the sea chart over the whole screen above the",
           "; message log, in its chart-table frame, with the zoom tool and the",
           "; chart's menus (written by tools/layouts/chart_layouts.py).",
           "[DIALOG]", "Bounds=%s" % sc(0, 0, 1024, 768), "ImageFolder=%s" % folder_of(size), "",
           "[STRINGS]",
           "; the measured range: metres below 10 km, then in nautical miles",
           "String1=%d m", "String2=%d nm", "",
           "[CONTROL]", "Type=CUSTOM", "Class=MAPDISPLAY", "Location=%s" % sc(0, 0), "Map=Chart",
           "Width=%s" % sc(1024), "Height=%s" % sc(712), "WidthExt=%s" % sc(1536), "HeightExt=%s" % sc(1024),
           "WaterColor=200,216,220,255", "LandColor=217,201,163,255", "ID=100", "",
           "[IMAGE]", "Image=ChartTable", "Bounds=%s" % sc(0, 0, 1024, 712), "Transparent=TRUE",
           "Clickable=FALSE", "Priority=2", "",
           "; a sepia wash over the paper, on displays that show it smoothly",
           "[RECTANGLE]", "Bounds=%s" % sc(14, 14, 1010, 698), "Color=233,223,197,28", "Clickable=FALSE",
           "ID=5", ""]
    out += small_button(sc, size, 28, 22, "ZOOM", 101, check=True)
    items6 = ["Here", "Own boat", "Nearest own contact", "Home base", "Nearest own base",
              "Nearest enemy contact", "Nearest enemy base", "Next objective"]
    menu_style = ["Font=Helvetica12", "BackgroundColor=233,223,197,240", "TextColor=%s,255" % INK,
                  "TextSelectColor=233,223,197,255", "HiliteColor=110,90,50,255", "DisableColor=140,130,110,255",
                  "Inset=4", "WidthExtra=16"]
    items5 = ["Centre here", "Centre on own boat", "Centre on nearest own contact", "Write a note here",
              "Centre on nearest own base", "Centre on nearest enemy contact", "Centre on nearest enemy base",
              "Centre on next objective", "Centre on", "Zoom", "Chart lines"]
    out += ["[MENU]", "ID=5", "ItemCnt=%d" % len(items5)] + ["Item%d=%s" % (i + 1, t) for i, t in enumerate(items5)]
    out += ["Submenu9=6", "Submenu10=7", "Submenu11=8"] + menu_style + [""]
    out += ["[MENU]", "ID=6", "ItemCnt=%d" % len(items6)] + ["Item%d=%s" % (i + 1, t) for i, t in enumerate(items6)]
    out += menu_style + [""]
    zooms = ["Level %d" % n for n in range(2, 12)]
    out += ["[MENU]", "ID=7", "ItemCnt=%d" % len(zooms), "Checkable=TRUE", "Mutex=TRUE"]
    out += ["Item%d=%s" % (i + 1, t) for i, t in enumerate(zooms)] + menu_style + [""]
    lines8 = ["No lines", "Latitude and longitude", "Naval grid squares"]
    out += ["[MENU]", "ID=8", "ItemCnt=3", "Checkable=TRUE", "Mutex=TRUE"]
    out += ["Item%d=%s" % (i + 1, t) for i, t in enumerate(lines8)] + menu_style + [""]
    out += ["[MENU]", "ID=9", "ItemCnt=1", "Item1=Delete this note"] + menu_style + [""]
    return "\n".join(out)


def chart_info_dsf(size):
    # Its eleven lines of the 13-pixel font need their pixels at every
    # screen size: the panel keeps the 1024 size.
    sc = scaled("1024")
    texts = ["Position", "Crs %d", "Spd %d kn", "Depth %d m", "Seen %s", "Conf. %d%%", "Pos. unknown",
             "Crs unknown", "Spd unknown", "Installation", "Port", "Naval base", "U-boat base", "Home base",
             "Ship group", "Wolf pack", "Air group", "Vehicles", "Infantry", "Runs %d:%02d",
             "Rng %d m", "Rng %d nm", "Rng unknown", "Brg %d / rel %d", "Brg unknown", "Objective",
             "Undamaged", "Light damage", "Damaged", "Heavy damage", "Destroyed", "Overdue %d:%02d"]
    out = ["; The chart's information panel: eleven lines on a slip of chart paper",
           "; in a thin brass frame (written by tools/layouts/chart_layouts.py).",
           "; Strings 1-32 are the panel's formats, in their fixed order.",
           "[DIALOG]", "Bounds=%s" % sc(0, 0, 136, 152), "ImageFolder=%s" % folder_of(size), "",
           "[WINDOW]", "Bounds=%s" % sc(0, 0, 136, 152), "",
           "[IMAGE]", "Image=ChartInfoFrame", "Bounds=%s" % sc(0, 0, 136, 152), "Transparent=TRUE", "",
           "[STRINGS]"] + ["String%d=%s" % (i + 1, t) for i, t in enumerate(texts)] + [""]
    for i in range(11):
        out += ["[TEXT]", "Location=%s" % sc(8, 4 + 13 * i), "Font=Helvetica12", "Text=", "Color=%s" % INK,
                "MaxLength=%s" % sc(124), "Priority=4", "ID=%d" % (502 + i), ""]
    return "\n".join(out)


def chart_window_dsf(size):
    sc = scaled(size)
    w, h = 232, 236
    out = ["; The chart window: the overview of the sea with the chart's frame on it,",
           "; the grid square, position and depth under the pointer, and the zoom,",
           "; chart-lines and own-boat keys (written by tools/layouts/chart_layouts.py).",
           "[DIALOG]", "Bounds=%s" % sc(0, 0, w, h), "ImageFolder=%s" % folder_of(size), "",
           "[WINDOW]", "Bounds=%s" % sc(0, 0, w, h), "",
           "[IMAGE]", "Image=ChartWindowFrame", "Bounds=%s" % sc(0, 0, w, h), "Transparent=TRUE", "",
           "[CONTROL]", "Type=CUSTOM", "Class=MAPTHUMBNAIL", "Location=%s" % sc(12, 12), "Priority=3",
           "Color=255,255,255,255", "IndicatorColor=139,26,26,255", "InsetX=0", "InsetY=0",
           "; the fine tiles of the mission area, then the Western Approaches",
           "Thumbnail1=ThumbFine", "Area1=-26,58,-2,42", "Bounds1=%s" % sc(12, 12, 220, 162), "UV1=0,0,240,160",
           "Thumbnail2=ThumbCoarse", "Area2=-30,60,0,40", "Bounds2=%s" % sc(12, 12, 220, 162),
           "UV2=0,0,240,160", "ID=21", "",
           "[TEXT]", "Location=%s" % sc(14, 168), "Font=Helvetica12", "Text=", "Color=%s" % ENGRAVED,
           "Priority=4", "ID=4", "",
           "[TEXT]", "Location=%s" % sc(14, 184), "Font=ChartDepth", "Text=", "Color=%s" % ENGRAVED,
           "Priority=4", "ID=7", ""]
    keys = [(23, "+", 14), (24, "-", 68), (25, "GRID", 122), (26, "BOAT", 176)]
    for ident, text, x in keys:
        out += lamp_key(sc, size, x, 204, 42, 24, text, ident)
    out += ["[CONTROL]", "Type=HOTRECT", "Bounds=%s" % sc(0, 0, 1, 1), "ID=22", ""]
    return "\n".join(out)


def lamp_key(sc, size, x, y, w, h, text, ident):
    return ["[CONTROL]", "Type=TEXTBUTTON", "Bounds=%s" % sc(x, y, x + w, y + h), "Font=CIC", "Justify=CENTER",
            "Text=%s" % text, "TextColor=21,21,21,21,21,21,110,90,50,110,90,50", "ID=%d" % ident, "",
            "[RECTANGLE]", "Bounds=%s" % sc(x, y, x + w, y + h), "Color=%s" % BRASS, ""]


def map_note_dsf(size):
    sc = scaled(size)
    x, y, w, h = 352, 300, 320, 132
    out = ["; The map note slip: a line of text and two keys (written by",
           "; tools/layouts/chart_layouts.py).",
           "[DIALOG]", "Bounds=%s" % sc(x, y, x + w, y + h), "ImageFolder=%s" % folder_of(size), "",
           "[WINDOW]", "Bounds=%s" % sc(x, y, x + w, y + h), "",
           "[RECTANGLE]", "Bounds=%s" % sc(x, y, x + w, y + h), "Color=%s" % BRASS, "",
           "[RECTANGLE]", "Bounds=%s" % sc(x + 4, y + 4, x + w - 4, y + h - 4), "Color=233,223,197", "",
           "[TEXT]", "Location=%s" % sc(x + 16, y + 14), "Font=CIC", "Text=Note on the chart", "Color=%s" % INK, "",
           "[RECTANGLE]", "Bounds=%s" % sc(x + 14, y + 40, x + w - 14, y + 64), "Color=201,188,152", "",
           "[CONTROL]", "Type=EDITBOX", "Bounds=%s" % sc(x + 18, y + 44, x + w - 18, y + 62), "Font=Courier",
           "Color=%s" % INK, "BGColor=201,188,152", "MaxLength=29", "Priority=6", "ID=14001", ""]
    out += small_button(sc, size, x + 14, y + 82, "POST", 14002)[:-2] + ["Action=PostMapNote", ""]
    out += small_button(sc, size, x + w - 164, y + 82, "CANCEL", 14003)[:-2] + ["Action=AbortMapNote", ""]
    return "\n".join(out)


def main():
    svg, table = sheet()
    with open(os.path.join(ROOT, "tools/artgen/svg/map-icons.svg"), "w") as f:
        f.write(svg)
    write("data/Sim/DSF/1024/MapIcons.DSF", map_icons_dsf(table, "Interface"))
    write("data/Sim/DSF/800/MapIcons.DSF", map_icons_dsf(table, "Interface\\800"))
    for size in SIZES:
        write("data/Sim/DSF/%s/Charts.DSF" % size, charts_dsf(size))
        write("data/Sim/DSF/%s/ChartInfo.DSF" % size, chart_info_dsf(size))
        write("data/Sim/DSF/%s/ChartWindow.DSF" % size, chart_window_dsf(size))
        write("data/Sim/DSF/%s/DlgMapNote.dsf" % size, map_note_dsf(size))


if __name__ == "__main__":
    main()
