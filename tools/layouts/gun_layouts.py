#!/usr/bin/env python3
"""Writes the layouts of the gun stations, the outside view, damage control
and the abandon-ship dialog.

The deck gun (DeckGun.DSF), the anti-aircraft guns (MachineGun.DSF), the
external camera (External.DSF), the emergency orders and unit information
panels (SLSave.dsf, SLInfo.dsf), the damage control plans of the four boat
types (Damage2/7/9/21.DSF) with their repair notes (DamageNotes.DSF), and
the confirmation of abandoning ship (Abandon.dsf), each described once in
the units of the 1024 x 768 screen; DSF/800 is the same scaled by 0.78125.
Run it from the repository root after changing a screen:

    python3 tools/layouts/gun_layouts.py

and commit data/Sim/DSF with it.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from results_layouts import Size  # noqa: E402
from lookout_layouts import (Station, index_mark, RAIL_TOP, ENAMEL, BRASS, BRASS_LIGHT, AMBER,  # noqa: E402
                             DULL, ENGRAVED)


def sight_frame(L, l, t, r, b):
    """The brass rim of a gun's telescope round its view, which stays open."""
    for bar in ((l - 8, t - 8, r + 8, t), (l - 8, b, r + 8, b + 8), (l - 8, t, l, b), (r, t, r + 8, b)):
        L.rect(*bar, BRASS, priority=2)


def bearing(L, ident, plate, prompt):
    L.rect(356, 4, 668, 40, BRASS, priority=2, ident=plate)
    L.strip(ident, "BearingStrip", 1440, L.z.rect(362, 8, 662, 36), prompt=prompt)
    index_mark(L, 511, 4, 513, 40)


def tilt(L, ident, plate, prompt):
    L.rect(386, 660, 638, 696, BRASS, priority=2, ident=plate)
    L.strip(ident, "TiltStrip", 640, L.z.rect(392, 664, 632, 692), prompt=prompt)
    index_mark(L, 511, 660, 513, 696)


def deck_gun(z):
    L = Station(z, """The deck gun: the view from the gunner's place behind the breech with
the gun in front of the eye, the gun's telescope (BinocView) at the top
right with the crosshair the station draws, the true bearing of the gun
(12, plate 14), the range scale (16) with its hand-set slider (17) and the
automatic-range switch (4), the rounds left (3), the reloading notice (2),
the target's range and damage (5, 6; formats of [STRINGS] 1 and 2), and the
training buttons.""")
    L.section("DIALOG", Bounds=z.rect(0, 0, 1024, 768), ImageFolder=z.folder)
    L.section("STRINGS", String1="Target range %d m", String2="Target damage %d%%")
    L.viewport((0, 0, 1024, RAIL_TOP), binoc=(684, 60, 1004, 300))
    L.night((0, 0, 1024, RAIL_TOP))
    sight_frame(L, 684, 60, 1004, 300)
    bearing(L, 12, 14, "True bearing of the gun")
    L.rect(12, 8, 300, 100, ENAMEL + ",160", priority=2)
    L.caption(24, 14, "DECK GUN", color=BRASS_LIGHT)
    L.caption(24, 40, "Space: fire   arrows: train, range", font="CIC")
    L.caption(24, 58, "Shift: finer", font="CIC")
    L.caption(24, 76, "", color=AMBER, ident=3, font="CIC")
    L.caption(120, 76, "Reloading", color=AMBER, ident=2, hidden=True, font="CIC")
    L.caption(700, 312, "", color=AMBER, ident=5, hidden=True, font="CIC")
    L.caption(700, 330, "", color=AMBER, ident=6, hidden=True, font="CIC")

    # The range scale on the left, 0 to 10,000 m, the pointer on its right.
    L.rect(20, 150, 120, 560, ENAMEL + ",200", priority=2)
    mark_w, mark_h = (24, 12) if z.width == 1024 else (19, 9)
    L.section("DIAL", Type="BIGSTRIP", Image="PeriMark", Transparent="TRUE",
              UV="0,0,%d,%d" % (mark_w, mark_h), Bounds=z.rect(30, 160, 110, 550),
              Orientation="VERTICAL", PointerSide="Right", Font="CIC", Color="232,224,200,255",
              Low=0, High=10000, Value=0, Major=10, Minor=5, Delta=z.s(3000),
              LengthMajor=z.s(10), LengthMinor=z.s(5), Priority=3, ID=16, Prompt="Range set on the sight, metres")
    L.caption(24, 126, "Range", font="CIC")
    w, h = (320, 40) if z.width == 1024 else (250, 31)
    L.section("CONTROL", Type="SLIDER", Image="Slider", Transparent="TRUE",
              Background="0,0,%d,%d" % (z.s(320), z.s(40)), Thumb="%d,0,%d,%d" % (z.s(320), z.s(360), z.s(40)),
              ThumbTransparent="TRUE", Bounds=z.rect(140, 600, 460, 640), ThumbWidth=z.s(40),
              ThumbHeight=z.s(40), Min=-2, Max=2, InitialValue=0, Priority=6, ID=17,
              Prompt="Hold to the left to shorten the range, to the right to lengthen it")
    del w, h
    L.lamp(24, 600, "Automatic range", 4, "Range from the marked target, or set by hand")
    L.plate(500, 662, "Train left", 10, "Train the gun to port while held (Left arrow)")
    L.plate(850, 662, "Train right", 11, "Train the gun to starboard while held (Right arrow)")
    L.write("DeckGun.DSF")


def machine_gun(z):
    L = Station(z, """The anti-aircraft guns: the view from the gunner's eye on the mount, the
37 mm gun's telescope (BinocView) with the crosshair the station draws and
its target circle (16), the eye's place on each of the four gun types and
the telescope's (Position1..5), the true bearing (12, plate 14) and tilt
(13, plate 15), the rounds in the gun and in store (3), the reloading
notice (2), the target's read-outs (17-19) and the mouse-look catcher (1).""")
    L.section("DIALOG", Bounds=z.rect(0, 0, 1024, 768), ImageFolder=z.folder)
    L.section("VIEWPORT", Bounds=z.rect(0, 0, 1024, RAIL_TOP), Zoom="1.0", BinocView=z.rect(704, 60, 1004, 285),
              Position1="-0.078,0.13,-0.5", Position2="-0.078,0.13,-0.5", Position3="-0.3,0.16,-0.55",
              Position4="-0.3,0.16,-0.55", Position5="-0.33,0.14,-0.2")
    L.rect(0, 0, 1024, RAIL_TOP, "0,0,0,0", priority=0, ident=1)
    L.night((0, 0, 1024, RAIL_TOP))
    # The 37 mm gun's telescope: its rim and target circle are one picture,
    # shown only while that gun is manned.
    L.picture(696, 52, 1012, 293, "TargetCircle", priority=3, ident=16)
    bearing(L, 12, 14, "True bearing of the gun")
    tilt(L, 13, 15, "Elevation of the gun")
    L.rect(12, 8, 330, 100, ENAMEL + ",160", priority=2)
    L.caption(24, 14, "ANTI-AIRCRAFT GUNS", color=BRASS_LIGHT)
    L.caption(24, 40, "Space: fire   , and .: other gun", font="CIC")
    L.caption(24, 58, "Arrows: train and elevate   Z: zoom", font="CIC")
    L.caption(24, 76, "", color=AMBER, ident=3, font="CIC")
    L.caption(140, 76, "Reloading", color=AMBER, ident=2, hidden=True, font="CIC")
    L.caption(24, 110, "Range", color=AMBER, ident=18, hidden=True, font="CIC")
    L.caption(90, 110, "", color=AMBER, ident=17, hidden=True, font="CIC")
    L.caption(160, 110, "", color=AMBER, ident=19, hidden=True, font="CIC")
    L.write("MachineGun.DSF")


def external(z):
    L = Station(z, """The external camera: the whole screen is the orbit round the followed
ship, submarine or torpedo, with the bearing of the camera (12, plate 14)
at the top, its tilt (13, plate 15) at the bottom, and the turning buttons
at the lower corners.""")
    L.section("DIALOG", Bounds=z.rect(0, 0, 1024, 768), ImageFolder=z.folder)
    L.viewport((0, 0, 1024, RAIL_TOP))
    L.night((0, 0, 1024, RAIL_TOP))
    bearing(L, 12, 14, "Bearing of the camera")
    tilt(L, 13, 15, "Tilt of the camera")
    L.rect(12, 8, 330, 100, ENAMEL + ",160", priority=2)
    L.caption(24, 14, "EXTERNAL VIEW", color=BRASS_LIGHT)
    L.caption(24, 40, ", and .: ships   Ctrl: torpedoes", font="CIC")
    L.caption(24, 58, "Arrows: orbit   Ctrl+arrows: distance", font="CIC")
    L.caption(24, 76, "Right button: look with the mouse", font="CIC")
    L.plate(24, 662, "Turn left", 10, "Swing the camera to port while held (Left arrow)")
    L.plate(850, 662, "Turn right", 11, "Swing the camera to starboard while held (Right arrow)")
    L.write("External.DSF")


def plate(L, x, y, text, ident, prompt=None, action=None, keycmd=None):
    """A small brass plate button with an optional action and key."""
    z = L.z
    w, h = z.small
    keys = {"Type": "TEXTBUTTON", "Image": "BtnSmall", "Transparent": "TRUE"}
    for i, state in enumerate(("Up", "Down", "Hilite", "Disable")):
        keys["UV" + state] = "0,%d,%d,%d" % (i * h, w, (i + 1) * h)
    keys["Location"] = L.pt(x, y)
    keys["Font"] = "CIC"
    keys["Justify"] = "CENTER"
    keys["TextLocation"] = "0,-1"
    keys["TextDownLocation"] = "0,1"
    keys["Text"] = text
    for state, colour in zip(("Up", "Down", "Hilite", "Disable"), (ENAMEL, ENAMEL, ENAMEL, DULL)):
        keys["TextColor" + state] = colour + ",255"
    keys["Priority"] = 6
    if action:
        keys["Action"] = action
    if keycmd:
        keys["KeyCmd"] = keycmd
    keys["ID"] = ident
    if prompt:
        keys["Prompt"] = prompt
    L.section("CONTROL", **keys)


# The emergency orders panel: its buttons, top to bottom, with the texts the
# panel starts with.
SAVE_BUTTONS = [
    (212, "Blow all tanks", "Emergency surfacing: blow all tanks and surface at once"),
    (213, "Dive", "Dive to a safe depth"),
    (214, "Periscope depth", "Come to periscope depth"),
    (215, "Surface", "Surface the boat"),
    (216, "Silent: off", "Run silent, or run normally again"),
    (217, "Lights: off", "Darken the boat for the night, or light it again"),
    (218, "Man deck gun", "Send the gun crew to the deck gun, or bring it below"),
    (219, "Man AA guns", "Send the crews to the anti-aircraft guns, or bring them below"),
    (220, "Abandon ship", "Abandon the boat (you will be asked to confirm)"),
    (222, "End patrol", "End the mission now"),
]
SAVE_W, SAVE_H = 210, 500
SAVE_STRINGS = ["Lights: off", "Lights: on", "Silent: off", "Silent: on", "Man deck gun", "Secure deck gun",
                "Man AA guns", "Secure AA guns"]


def save_panel(z):
    left, top = 1024 - SAVE_W, (768 - SAVE_H) // 2
    L = Station(z, """The emergency orders panel on the right edge: emergency surfacing,
diving, periscope depth, surfacing, quiet running, night lighting, the gun
crews, abandoning ship and ending the mission (212-222; the toggles' texts
are the [STRINGS] entries 1-8), the pin (208) and the tabs to the other
panels (204-207).""")
    L.section("DIALOG", Bounds=z.rect(left, top, 1024, top + SAVE_H), ImageFolder=z.folder)
    L.section("WINDOW", Bounds=z.rect(left, top, 1024, top + SAVE_H), OverlaysAreGlobal="TRUE")
    L.section("STRINGS", **{"String%d" % (i + 1): t for i, t in enumerate(SAVE_STRINGS)})
    L.rect(left, top, 1024, top + SAVE_H, BRASS, priority=1)
    L.rect(left + 3, top + 3, 1021, top + SAVE_H - 3, ENAMEL, priority=1)
    L.caption(left + 14, top + 10, "Emergency orders", color=BRASS_LIGHT)
    L.lamp(left + 14, top + 36, "Hold open", 208, "Keep the panel out")
    y = top + 72
    for ident, text, prompt in SAVE_BUTTONS:
        if ident == 220:
            y += 8
        plate(L, left + 30, y, text, ident, prompt)
        y += 38
    tab_top = top + SAVE_H - 34
    names = (("Nav", "Navigation panel"), ("TDC", "Torpedo data panel"), ("Save", "Emergency orders panel"),
             ("Info", "Unit information panel"))
    for n, (label, prompt) in enumerate(names):
        l = left + 10 + 48 * n
        colour = BRASS_LIGHT if n == 2 else BRASS
        L.section("RECTANGLE", Bounds=z.rect(l, tab_top, l + 44, tab_top + 24), Color=colour, ID=204 + n,
                  Prompt=prompt, Priority=4)
        L.section("TEXT", Location=L.pt(l + 22, tab_top + 5), Font="CIC", Justify="CENTER", Text=label,
                  Color=ENAMEL, Priority=5, Clickable="FALSE")
    L.write("SLSave.dsf")


# The unit information panel: the nations of its selector, in the panel's
# order, and the types of its two type selectors.
INFO_NATIONS = ["Germany", "Great Britain", "United States", "Canada", "Netherlands", "Norway", "France",
                "Italy", "Japan", "Soviet Union", "Merchants"]
INFO_TYPES = ["Patrol boats", "Destroyers", "Destroyer escorts", "Light cruisers", "Heavy cruisers", "Carriers",
              "Escort carriers", "Battlecruisers", "Battleships", "Submarines", "Minesweepers", "Fighters",
              "Bombers", "Torpedo bombers", "Dive bombers", "Scout planes"]
INFO_MERCHANT_TYPES = ["Slow cargo ships", "Fast cargo ships", "Oil tankers", "Passenger ships"]
INFO_STRINGS = ["Heading %d", "Length %d m", "Beam %d m", "Speed %d kn", "Draft %d m", "Displacement %d t",
                "Displacement unknown", "Mast %d m", "Span %d m", "Height %d m"]
INFO_W, INFO_H = 300, 600


def info_menu(L, ident, items):
    keys = {"ID": ident, "ItemCnt": len(items), "Font": "CIC", "Checkable": "TRUE", "Mutex": "TRUE",
            "Inset": 3, "BackgroundColor": ENAMEL, "TextColor": ENGRAVED, "TextSelectColor": BRASS_LIGHT,
            "HiliteColor": "92,72,40", "DisableColor": DULL}
    for i, text in enumerate(items):
        keys["Item%d" % (i + 1)] = text
    L.section("MENU", **keys)


def info_selector(L, x, y, ident, menu, prompt):
    """A brass plate that opens its menu and shows the choice."""
    z = L.z
    w, h = z.small
    keys = {"Type": "POPUPMENU", "Image": "BtnSmall", "Transparent": "TRUE"}
    for i, state in enumerate(("Up", "Down", "Hilite", "Disable")):
        keys["UV" + state] = "0,%d,%d,%d" % (i * h, w, (i + 1) * h)
    keys["Location"] = L.pt(x, y)
    keys["Font"] = "CIC"
    keys["Justify"] = "CENTER"
    keys["TextLocation"] = "0,-1"
    keys["TextDownLocation"] = "0,1"
    keys["Text"] = "-"
    for state, colour in zip(("Up", "Down", "Hilite", "Disable"), (ENAMEL, ENAMEL, ENAMEL, DULL)):
        keys["TextColor" + state] = colour + ",255"
    keys["MenuID"] = menu
    keys["Priority"] = 6
    keys["ID"] = ident
    keys["Prompt"] = prompt
    L.section("CONTROL", **keys)


def info_key(L, x, y, image, ident, prompt):
    """A small key of the log's kit, held or pressed."""
    c = L.z.key[0]
    keys = {"Type": "BUTTON", "Image": image, "Transparent": "TRUE"}
    for i, state in enumerate(("Up", "Down", "Hilite", "Disable")):
        keys["UV" + state] = "0,%d,%d,%d" % (i * c, c, (i + 1) * c)
    keys["Location"] = L.pt(x, y)
    keys["Priority"] = 6
    keys["ID"] = ident
    keys["Prompt"] = prompt
    L.section("CONTROL", **keys)


def info_panel(z):
    left, top = 1024 - INFO_W, (768 - INFO_H) // 2
    L = Station(z, """The unit information panel on the right edge: a class of a nation's ships
or aircraft turning in its picture (209), the nation (210, menu 3101), type
(211, menu 3102; 228 and menu 3104 for the merchant shipping) and class
(212, menu 3103) selectors, zoom (213/214), turning (215/216, heading text
217), moving sideways (218/219) and the camera's height (226/227), the
class's figures (220-225; the texts are the [STRINGS] entries 1-10), the
pin (208) and the tabs to the other panels (204-207).""")
    L.section("DIALOG", Bounds=z.rect(left, top, 1024, top + INFO_H), ImageFolder=z.folder)
    L.section("WINDOW", Bounds=z.rect(left, top, 1024, top + INFO_H), OverlaysAreGlobal="TRUE")
    L.section("STRINGS", **{"String%d" % (i + 1): t for i, t in enumerate(INFO_STRINGS)})
    info_menu(L, 3101, INFO_NATIONS)
    info_menu(L, 3102, INFO_TYPES)
    info_menu(L, 3103, ["-"])
    info_menu(L, 3104, INFO_MERCHANT_TYPES)
    L.rect(left, top, 1024, top + INFO_H, BRASS, priority=1)
    L.rect(left + 3, top + 3, 1021, top + INFO_H - 3, ENAMEL, priority=1)
    L.caption(left + 14, top + 10, "Unit information", color=BRASS_LIGHT)
    L.lamp(left + 14, top + 34, "Hold open", 208, "Keep the panel out")
    x = left + 14
    label_x = left + 172
    rows = (("Nation", 210, 3101, "Choose the nation"), ("Type", 211, 3102, "Choose the type of ship or aircraft"),
            ("Class", 212, 3103, "Choose the class"))
    for n, (label, ident, menu, prompt) in enumerate(rows):
        y = top + 72 + 40 * n
        info_selector(L, x, y, ident, menu, prompt)
        if ident == 211:
            info_selector(L, x, y, 228, 3104, "Choose the type of merchant ship")
        L.caption(label_x, y + 9, label)
    pic = (left + 14, top + 196, 1010, top + 396)
    L.rect(pic[0] - 3, pic[1] - 3, pic[2] + 3, pic[3] + 3, BRASS, priority=2)
    L.section("IMAGE", Bounds=z.rect(*pic), Image="BtnSmall", UV="0,0,4,4", Transparent="FALSE",
              Clickable="FALSE", ID=209, Priority=3)
    keys_y = top + 404
    keys = [("LogKeyLeft", 215, "Turn the model to the left while held"),
            ("LogKeyRight", 216, "Turn the model to the right while held"),
            ("LogKeyShiftL", 218, "Move the model to the left while held"),
            ("LogKeyShiftR", 219, "Move the model to the right while held"),
            ("LogKeyUp", 226, "Raise the camera while held"),
            ("LogKeyDown", 227, "Lower the camera while held"),
            ("LogKeyPlus", 213, "Zoom in"),
            ("LogKeyMinus", 214, "Zoom out")]
    for n, (image, ident, prompt) in enumerate(keys):
        info_key(L, left + 14 + 34 * n, keys_y, image, ident, prompt)
    L.caption(left + 14, keys_y + 32, "Heading", ident=217)
    # Length and beam, speed and draft side by side; the mast, then the
    # displacement, which may run long, on rows of their own.
    places = {220: (0, 0), 221: (1, 0), 222: (0, 1), 223: (1, 1), 225: (0, 2), 224: (0, 3)}
    for ident, (col, row) in sorted(places.items()):
        L.caption(left + 14 + 140 * col, keys_y + 58 + 22 * row, "-", ident=ident)
    tab_top = top + INFO_H - 34
    names = (("Nav", "Navigation panel"), ("TDC", "Torpedo data panel"), ("Save", "Emergency orders panel"),
             ("Info", "Unit information panel"))
    for n, (label, prompt) in enumerate(names):
        l = left + 10 + 48 * n
        colour = BRASS_LIGHT if n == 3 else BRASS
        L.section("RECTANGLE", Bounds=z.rect(l, tab_top, l + 44, tab_top + 24), Color=colour, ID=204 + n,
                  Prompt=prompt, Priority=4)
        L.section("TEXT", Location=L.pt(l + 22, tab_top + 5), Font="CIC", Justify="CENTER", Text=label,
                  Color=ENAMEL, Priority=5, Clickable="FALSE")
    L.write("SLInfo.dsf")


def abandon(z):
    l, t, r, b = 302, 304, 722, 464
    L = Station(z, """The confirmation of abandoning ship: the question and the two answers,
which hand the panel below "ProceedAbandon" or "CancelAbandon".""")
    L.section("DIALOG", Bounds=z.rect(l, t, r, b), ImageFolder=z.folder)
    L.section("WINDOW", Bounds=z.rect(l, t, r, b), Modal="TRUE", OverlaysAreGlobal="TRUE")
    L.rect(l, t, r, b, BRASS, priority=1)
    L.rect(l + 4, t + 4, r - 4, b - 4, ENAMEL, priority=1)
    L.section("TEXT", Location=L.pt(512, t + 24), Font="DD14b" if z.width == 1024 else "CIC", Justify="CENTER",
              Text="Abandon ship?", Color=BRASS_LIGHT, Priority=6)
    L.section("TEXT", Location=L.pt(512, t + 56), Font="CIC", Justify="CENTER",
              Text="The crew takes to the boats and the patrol ends.", Color=ENGRAVED, Priority=6)
    plate(L, l + 40, b - 56, "Abandon ship", 1, action="ProceedAbandon", keycmd="OKAY")
    plate(L, r - 190, b - 56, "Stay aboard", 2, action="CancelAbandon", keycmd="CANCEL")
    L.write("Abandon.dsf")


# ---- damage control

SVG = os.path.join(os.path.dirname(__file__), "..", "artgen", "svg")
DAMAGE_LEVELS = ["Working", "Damaged", "Out of action", "Destroyed"]
# The sub-systems in the boat control's order: the layout's section, the
# name the prompts and the notes give, and where it lies along the hull
# (0 the stern, 1 the bow) with its share of the length, its side (-1 port,
# 1 starboard, 0 on the centre line) and whether the forward view shows it.
SYSTEMS = [
    ("FIRE DETAIL", "Fire party", None),
    ("FLOOD DETAIL", "Damage party", None),
    ("DIESELPORT", "Port diesel", (0.30, 0.08, -1, False)),
    ("DIESELSTBD", "Starboard diesel", (0.30, 0.08, 1, False)),
    ("ELECTRICPORT", "Port motor", (0.20, 0.06, -1, False)),
    ("ELECTRICSTBD", "Starboard motor", (0.20, 0.06, 1, False)),
    ("BATTERYFWD", "Forward battery", (0.66, 0.10, 0, False)),
    ("BATTERYAFT", "After battery", (0.45, 0.08, 0, False)),
    ("RUDDER", "Rudder", (0.02, 0.04, 0, False)),
    ("DIVEFWD", "Bow planes", (0.93, 0.04, 0, True)),
    ("DIVEAFT", "Stern planes", (0.07, 0.04, 0, False)),
    ("COMPRESSOR", "Compressor", (0.38, 0.04, 0, False)),
    ("SNORKEL", "Snorkel", (0.56, 0.03, 1, False)),
    ("RADIO", "Radio room", (0.53, 0.04, -1, False)),
    ("RADAR", "Radar", (0.54, 0.03, 0, True)),
    ("SOUND", "Hydrophones", (0.86, 0.05, 0, False)),
    ("RADARDETECTOR", "Radar detector", (0.58, 0.02, 0, True)),
    ("PERISCOPE", "Periscopes", (0.55, 0.03, 0, True)),
    ("TDC", "Torpedo director", (0.51, 0.03, 1, False)),
    ("TORPEDO1", "Tube 1", (0.97, 0.03, -1, True)),
    ("TORPEDO2", "Tube 2", (0.97, 0.03, 1, True)),
    ("TORPEDO3", "Tube 3", (0.95, 0.03, -1, True)),
    ("TORPEDO4", "Tube 4", (0.95, 0.03, 1, True)),
    ("TORPEDO5", "Tube 5", (0.01, 0.03, -1, False)),
    ("TORPEDO6", "Tube 6", (0.01, 0.03, 1, False)),
    ("DECKGUN", "Deck gun", (0.72, 0.04, 0, True)),
    ("MACHINEGUN", "Anti-aircraft guns", (0.47, 0.04, 0, True)),
]
# The boat types: layout, art and the share of the plan's width the hull
# takes (a Type II is short beside a Type IX).
BOATS = [("Damage2.DSF", "DamagePlan2", 0.62), ("Damage7.DSF", "DamagePlan7", 0.86),
         ("Damage9.DSF", "DamagePlan9", 0.96), ("Damage21.DSF", "DamagePlan21", 0.98)]
# The plan's views at 1024: side and top across the page, forward at the right.
SIDE = (40, 110, 760, 270)
TOP = (40, 320, 760, 470)
FWD = (800, 110, 990, 300)


def hull_span(view, share):
    l, t, r, b = view
    w = (r - l) * share
    x0 = l + ((r - l) - w) / 2
    return x0, w


def plan_svg(name, share):
    """The cut-away plan of one boat type: hull in profile, from above and
    end on, in the art kit's palette."""
    def path_side():
        x0, w = hull_span(SIDE, share)
        l, t, r, b = SIDE
        mid = (t + b) / 2
        return ('<path d="M%.0f,%.0f Q%.0f,%.0f %.0f,%.0f L%.0f,%.0f Q%.0f,%.0f %.0f,%.0f Z" fill="@bakelite-light@" '
                'stroke="@brass@" stroke-width="3"/>' % (x0, mid, x0 + w * 0.1, t + 30, x0 + w * 0.25, t + 30,
                                                      x0 + w * 0.85, t + 30, x0 + w, mid - 10, x0 + w * 0.85, b - 20)
                + '<path d="M%.0f,%.0f L%.0f,%.0f L%.0f,%.0f L%.0f,%.0f Z" fill="@bakelite@" stroke="@brass@" '
                'stroke-width="2"/>' % (x0 + w * 0.48, t + 32, x0 + w * 0.50, t - 10, x0 + w * 0.60, t - 10,
                                       x0 + w * 0.62, t + 32))

    def path_top():
        x0, w = hull_span(TOP, share)
        l, t, r, b = TOP
        mid = (t + b) / 2
        return ('<path d="M%.0f,%.0f Q%.0f,%.0f %.0f,%.0f Q%.0f,%.0f %.0f,%.0f Z" fill="@bakelite-light@" '
                'stroke="@brass@" stroke-width="3"/>' % (x0, mid, x0 + w * 0.5, t - 20, x0 + w, mid,
                                                      x0 + w * 0.5, b + 20, x0, mid))

    l, t, r, b = FWD
    fwd = ('<circle cx="%d" cy="%d" r="%d" fill="@bakelite-light@" stroke="@brass@" stroke-width="3"/>'
           % ((l + r) / 2, (t + b) / 2 + 20, (r - l) / 2 - 30)
           + '<rect x="%d" y="%d" width="40" height="70" fill="@bakelite@" stroke="@brass@" stroke-width="2"/>'
           % ((l + r) / 2 - 20, t + 10))
    grid = "".join('<line x1="%d" y1="40" x2="%d" y2="700" stroke="@brass-shadow@" stroke-width="1" '
                   'stroke-opacity="0.4"/>' % (x, x) for x in range(40, 1000, 60))
    body = [
        '<rect width="1024" height="712" fill="@enamel@"/>',
        grid,
        path_side(), path_top(), fwd,
        '<rect x="20" y="540" width="984" height="160" rx="8" fill="@bakelite@" stroke="@brass@" '
        'stroke-width="2"/>',
    ]
    for cx in (110, 290, 470, 830):
        body.append('<circle cx="%d" cy="620" r="62" fill="@enamel@" stroke="@brass@" stroke-width="4"/>' % cx)
    body.append('<rect x="600" y="566" width="140" height="110" fill="@enamel@" stroke="@brass@" '
                'stroke-width="4"/>')
    with open(os.path.join(SVG, "damage-plan%s.svg" % name[len("DamagePlan"):]), "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<!-- The damage control station\'s cut-away plan '
                  '(%s). Written by tools/layouts/gun_layouts.py; change it there. -->\n' % name)
        out.write('<svg xmlns="http://www.w3.org/2000/svg" width="@W@" height="@H@" viewBox="0 0 1024 712">\n')
        for line in body:
            out.write("  " + line + "\n")
        out.write("</svg>\n")


def system_rects(share, place):
    """The side, top and forward rectangles of a sub-system, at 1024."""
    at, length, side, fwd = place
    x0, w = hull_span(SIDE, share)
    sx = x0 + at * w
    sw = max(12, length * w)
    st, sb = SIDE[1] + 50, SIDE[3] - 40
    if side != 0:
        st, sb = (st, (st + sb) / 2) if side < 0 else ((st + sb) / 2, sb)
    rects = {"RectSide": (sx - sw / 2, st, sx + sw / 2, sb)}
    x0, w = hull_span(TOP, share)
    tx = x0 + at * w
    mid = (TOP[1] + TOP[3]) / 2
    tt, tb = (mid - 40, mid - 4) if side < 0 else ((mid + 4, mid + 40) if side > 0 else (mid - 20, mid + 20))
    rects["RectTop"] = (tx - sw / 2, tt, tx + sw / 2, tb)
    if fwd:
        cx, cy = (FWD[0] + FWD[2]) / 2, (FWD[1] + FWD[3]) / 2 + 20
        dx = side * 30
        rects["RectFwd"] = (cx + dx - 14, cy - 14 - (40 if at < 0.9 else 0), cx + dx + 14, cy + 14 - (40 if at < 0.9 else 0))
    return rects


def damage(z, layout, art, share):
    L = Station(z, """The damage control station: the cut-away plan of the boat with a
rectangle per sub-system in each view it shows in ([RectSide], [RectTop],
[RectFwd] of its section), the hull, air, flooding, flooding-rate and fire
dials (10-14), the crew's icons from the first (450) on, and the names of
the damage levels and sub-systems in [STRINGS].""")
    L.section("DIALOG", Bounds=z.rect(0, 0, 1024, 768), ImageFolder=z.folder)
    strings = DAMAGE_LEVELS + [name for _, name, _ in SYSTEMS]
    L.section("STRINGS", **{"String%d" % (i + 1): t for i, t in enumerate(strings)})
    L.section("ANGLE", Hull=-76, CO2=281, Flood=281, Fire=125)
    L.section("COLORS", Ok="70,150,70,150", Damaged="224,190,48,190", Inoperable="224,112,32,210",
              Destroyed="190,24,24,230")
    L.picture(0, 0, 1024, 712, art, priority=1)
    L.caption(24, 14, "DAMAGE CONTROL", color=BRASS_LIGHT)
    L.caption(300, 16, "Click a damaged part to repair it first; right button: repair list; Space: show all",
              font="CIC")
    L.caption(40, 86, "Side", font="CIC")
    L.caption(40, 296, "Above", font="CIC")
    L.caption(800, 86, "Forward", font="CIC")
    for section, name, place in SYSTEMS:
        if place is None:
            continue
        rects = system_rects(share, place)
        L.section(section, **{k: z.rect(*[int(round(v)) for v in r]) for k, r in rects.items()})
    for ident, (cx, label, rotation) in zip((10, 11, 12, 14), ((110, "Hull", 38), (290, "CO2", -140),
                                                              (470, "Flooding", -140), (830, "Fire", -62))):
        L.section("DIAL", Image="NavNeedles", Transparent="TRUE", DeepAlpha="TRUE", UV="0,0,16,256",
                  Center=z.pt(cx, 620), Width=z.s(8), Height=z.s(110), Rotation="0,0,%d" % rotation,
                  Color="255,255,255,255", Priority=5, ID=ident, Prompt=label)
        L.caption(cx - 30, 686, label, font="CIC")
    mark_w, mark_h = (24, 12) if z.width == 1024 else (19, 9)
    L.section("DIAL", Type="LINEAR", Image="PeriMark", Transparent="TRUE", UV="0,0,%d,%d" % (mark_w, mark_h),
              Low=z.pt(612, 660), High=z.pt(612, 572), Width=mark_w, Height=mark_h, Priority=5, ID=13,
              Prompt="Rate of flooding")
    L.caption(612, 686, "Flood rate", font="CIC")
    L.caption(40, 506, "Crew", font="CIC")
    h = 12 if z.width == 1024 else 9
    x, y = z.s(90), z.s(510)
    L.section("IMAGE", Image="16HDamageAlpha", Bounds="%d,%d,%d,%d" % (x, y, x + 4, y + h), Transparent="TRUE",
              Clickable="FALSE", Priority=6, ID=450)
    L.write(layout)


def damage_notes(z):
    l, t, r, b = 780, 320, 1004, 510
    L = Station(z, """The repair list over the damage control station: the five places of the
repair queue (400-404), their repair times (405-409) and the markers that
raise a sub-system (left button) or take it off the list (410-414).""")
    L.section("DIALOG", Bounds=z.rect(l, t, r, b), ImageFolder=z.folder)
    L.section("WINDOW", Bounds=z.rect(l, t, r, b), OverlaysAreGlobal="TRUE")
    L.rect(l, t, r, b, BRASS, priority=1)
    L.rect(l + 3, t + 3, r - 3, b - 3, ENAMEL + ",230", priority=1)
    L.caption(l + 12, t + 8, "Repairs", color=BRASS_LIGHT)
    L.caption(r - 56, t + 10, "hh:mm", font="CIC", color=DULL)
    for k in range(5):
        y = t + 40 + k * 28
        L.rect(l + 10, y, l + 26, y + 16, BRASS_LIGHT, priority=3, ident=410 + k)
        L.caption(l + 34, y, "", font="CIC", ident=400 + k)
        L.caption(r - 56, y, "", font="CIC", color=AMBER, ident=405 + k)
    L.write("DamageNotes.DSF")


def damage_art():
    for _, art, share in BOATS:
        plan_svg(art, share)
    with open(os.path.join(SVG, "target-circle.svg"), "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<!-- The 37 mm gun\'s target circle in its telescope. '
                  'Written by tools/layouts/gun_layouts.py. -->\n')
        out.write('<svg xmlns="http://www.w3.org/2000/svg" width="@W@" height="@H@" viewBox="0 0 316 241">\n')
        out.write('  <rect x="4" y="4" width="308" height="233" fill="none" stroke="@brass@" stroke-width="8"/>\n')
        out.write('  <circle cx="158" cy="120" r="60" fill="none" stroke="@enamel@" stroke-width="2"/>\n')
        out.write('  <circle cx="158" cy="120" r="30" fill="none" stroke="@enamel@" stroke-width="1"/>\n')
        out.write("</svg>\n")
    # The crew icons: a standing sailor 4 pixels wide, 9 high for the 800
    # screen and 12 high for the 1024 one, in white for the station to tint.
    with open(os.path.join(SVG, "damage-alpha.svg"), "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<!-- The damage station\'s crew icons at (242,3)-(246,12) '
                  'and (248,3)-(252,15). Written by tools/layouts/gun_layouts.py. -->\n')
        out.write('<svg xmlns="http://www.w3.org/2000/svg" width="@W@" height="@H@" viewBox="0 0 256 256">\n')
        for x, h in ((242, 9), (248, 12)):
            out.write('  <rect x="%d" y="3" width="4" height="%d" fill="@white@"/>\n' % (x, h))
        out.write("</svg>\n")


def main():
    for z in (Size(1024, "Interface", "1024"), Size(800, "Interface\\800", "800")):
        deck_gun(z)
        machine_gun(z)
        external(z)
        save_panel(z)
        info_panel(z)
        abandon(z)
        for layout, art, share in BOATS:
            damage(z, layout, art, share)
        damage_notes(z)
    damage_art()


if __name__ == "__main__":
    main()
