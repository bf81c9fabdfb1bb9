#!/usr/bin/env python3
"""Writes the sim's multiplayer lobby: the lobby screen with its chat, the
host's five pages, the peer's four, the quit slip and the message slip, at
the 1024 and 800 sizes.

The lobby is a harbour office: the chat of the players on the enamel plate
at the right, and each page a logbook sheet in its steel frame on the left,
in the look of the results screens. Every screen is described once in the
units of the 1024 x 768 screen; DSF/800 is the same scaled by 0.78125. Run
it from the repository root after changing a screen:

    python3 tools/layouts/lobby_layouts.py

and commit data/Sim/DSF with it. Captions are tokens of
Text/<language>/Sim.stb, written #{TOKEN}#.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from results_layouts import (BRASS, DULL, ENAMEL, ENGRAVED, INK, PAPER,  # noqa: E402
                             RED_INK, STEEL, STEEL_DARK, Layout, Size)

class PageLayout(Layout):
    """A layout whose lists, too, are placed from the window's top left."""

    def list(self, l, t, r, b, ident, widths, font, color, item_height, scroll=True, select=False):
        Layout.list(self, l - self.ox, t - self.oy, r - self.ox, b - self.oy, ident, widths, font, color,
                    item_height, scroll)
        if select:
            # The chosen row is written in red ink and underlined.
            at = len(self.lines) - 1
            while self.lines[at] == "":
                at -= 1
            self.lines[at + 1:at + 1] = ["SelectStyle=UNDERLINE", "SelectColor=" + RED_INK,
                                         "TextSelectColor=" + RED_INK]


# A page of either lobby: the logbook sheet left of the chat.
PAGE = (24, 24, 688, 744)
SLIP = (232, 274, 792, 494)


def lamp_size(z):
    return (28, 28) if z.width == 1024 else (22, 22)


def check(L, x, y, token, ident):
    """A pilot lamp with its label to the right (a realism switch)."""
    z = L.z
    w, h = lamp_size(z)
    keys = {"Type": "TEXTCHECK", "Image": "BtnLamp", "Transparent": "TRUE"}
    looks = ("Up", "Down", "Hilite", "Disable", "UpOn", "DownOn", "HiliteOn", "DisableOn")
    for i, state in enumerate(looks):
        keys["UV" + state] = "0,%d,%d,%d" % (i * h, w, (i + 1) * h)
    keys["Location"] = L.pt(x, y)
    keys["Font"] = "Helvetica12"
    keys["Justify"] = "LEFT"
    keys["TextLocation"] = "%d,%d" % (w + z.s(10), h // 2 - 7)
    keys["TextDownLocation"] = "0,0"
    keys["Text"] = "#{%s}#" % token
    for state, colour in zip(looks, [INK] * 3 + [DULL] + [INK] * 3 + [DULL]):
        keys["TextColor" + state] = colour + ",255"
    keys["Priority"] = 6
    keys["ID"] = ident
    L.section("CONTROL", **keys)


def field(L, x, y, w, token, ident, limit):
    """A label over a paper edit line with an ink rule under it."""
    L.text(x, y, token, font="Helvetica12", color=INK)
    L.rectangle(x, y + 20, x + w, y + 46, "43,33,24", priority=3)
    L.edit(x + 2, y + 22, x + w - 2, y + 44, ident, limit)


def page(z, comment):
    L = PageLayout(z, comment, origin=PAGE[:2])
    L.dialog(PAGE)
    L.frame(*PAGE, "ResultsPanel", PAPER, rim=STEEL, width=20)
    return L


def heading(L, token, sub=None):
    L.text(64, 56, token, font="DD14b", color=INK, priority=4)
    L.rectangle(60, 86, 652, 88, RED_INK, priority=3)
    if sub:
        L.text(64, 96, sub, font="Helvetica12", color=RED_INK, priority=4)


def foot(L, buttons):
    """The page's keys along its foot, right to left from the last."""
    L.rectangle(60, 656, 652, 658, RED_INK, priority=3)
    # The way back at the left, the way on at the right, anything between
    # in the middle; the small plates of the kit, 150 wide.
    xs = {1: (502,), 2: (64, 502), 3: (64, 283, 502)}[len(buttons)]
    for x, (token, ident) in zip(xs, buttons):
        L.button(x, 678, token, ident, sheet="BtnSmall")


def multi(z):
    L = Layout(z, """
The lobby before a multiplayer mission: the harbour office's board behind
the pages, and the chat of the players (list 403, the line being typed 401
and its send key 402) on the enamel plate at the right.
""")
    L.dialog((0, 0, 1024, 768))
    L.image(0, 0, 1024, 768, "MultiBack", priority=0)
    L.frame(704, 24, 1016, 452, "ResultsChat", ENAMEL, rim=STEEL, width=12)
    L.text(726, 42, "MPL_CHAT", font="Helvetica12", color=BRASS, priority=6)
    L.rectangle(724, 60, 996, 61, BRASS, priority=6)
    L.list(724, 66, 996, 396, 403, (272,), "Helvetica12", ENGRAVED, 16, scroll=False)
    L.edit(724, 410, 960, 430, 401, 200, color=ENGRAVED, back="59,42,30")
    c = z.key[0]
    keys = {"Type": "BUTTON", "ID": 402, "Image": "LogKeySend", "Transparent": "TRUE"}
    for i, state in enumerate(("Up", "Down", "Hilite", "Disable")):
        keys["UV" + state] = "0,%d,%d,%d" % (i * c, c, (i + 1) * c)
    keys["Location"] = z.pt(968, 408)
    keys["Priority"] = 6
    L.section("CONTROL", **keys)
    L.frame(704, 588, 1016, 744, "ResultsRail2", STEEL_DARK, rim=STEEL, width=6)
    L.text(860, 630, "MPL_TITLE", font="DD14b", color=BRASS, justify="CENTER", priority=6)
    L.text(860, 672, "MPL_SUBTITLE", font="Helvetica12", color=ENGRAVED, justify="CENTER", priority=6)
    L.write("Multi.DSF")


def host_config(z):
    L = page(z, """
Host page 0: the session's name (201), the player's name (202) and the port
(209); leave (204) or open the session (205).
""")
    heading(L, "MPL_HOST_TITLE", "MPL_HOST_HINT")
    field(L, 64, 140, 400, "MPL_HOST_NAME", 201, 63)
    field(L, 64, 220, 400, "MPL_PLAYER_NAME", 202, 63)
    field(L, 64, 300, 160, "MPL_PORT", 209, 5)
    foot(L, [("MPL_QUIT", 204), ("MPL_START_HOST", 205)])
    L.write("DPHost_ConfigServer.dsf")


def scenario_list(L, ident):
    z = L.z
    keys = {"Type": "LISTBOX", "Bounds": L.rect(64, 140, 320, 640), "ID": ident, "Font": "Helvetica12",
            "ItemHeight": z.s(20), "TextColor": INK, "TextSelectColor": RED_INK, "Priority": 5,
            "Transparent": "TRUE", "ListType": "DISPLAY_FILES_FROM_FOLDER",
            "SubDirectory": "Scenarios\\Multiplayer", "DisplaySuffix": "sdf", "NotifyAlways": "TRUE",
            "Col1Width": z.s(250), "SelectStyle": "UNDERLINE", "SelectColor": RED_INK}
    L.section("CONTROL", **keys)


def description(L, l, t, r, b, ident):
    """A scenario's orders (and parameters), with the scroll strip of the kit."""
    L.list(l, t, r, b, ident, (r - l - 20,), "Helvetica12", INK, 18)


def host_scenario(z):
    L = page(z, """
Host page 1: the scenarios of Scenarios\\Multiplayer (list 218, filled from
the folder) and the chosen one's description (219); leave (204), next (215).
""")
    heading(L, "MPL_SCENARIO_TITLE", "MPL_SCENARIO_HINT")
    scenario_list(L, 218)
    L.rectangle(332, 140, 333, 640, RED_INK, priority=3)
    description(L, 344, 140, 652, 640, 219)
    foot(L, [("MPL_QUIT", 204), ("MPL_NEXT", 215)])
    L.write("DPHost_Scenario.dsf")


def scenario_name(L, ident):
    L.text(64, 112, "", font="DD14b", color=RED_INK, ident=ident, token=False, priority=4)


def host_offer(z):
    L = page(z, """
Host page 2: the offered scenario (overlay 219), its description and
parameters (list 219); back (204), parameters (231), the boats (232).
""")
    heading(L, "MPL_OFFER_TITLE")
    scenario_name(L, 219)
    description(L, 64, 150, 652, 640, 219)
    foot(L, [("MPL_BACK", 204), ("MPL_PARAMETERS", 231), ("MPL_UNITS", 232)])
    L.write("DPHost_OfferScenario.dsf")


def host_parameters(z):
    L = page(z, """
Host page 3: the realism switches (check lamps 281-291), the weather (text
cycle 237) and the time of day (spinner 236); both keys (204, 225) go back.
""")
    heading(L, "MPL_PARAMS_TITLE", "MPL_PARAMS_HINT")
    tokens = ["MPH6_LIMITEDAMMO", "MPH6_LIMITEDFUEL", "MPH6_DUDTORPEDOES", "MPH6_REALISTICRELOADS",
              "MPH6_RUNAGROUND", "MPH6_EXTERNALVIEW", "MPH6_REALISTICSAILINGMODEL", "MPH6_LIMITEDDEPTH",
              "MPH6_RADARDISABLED", "MPH6_HFDFDISABLED", "MPH6_TARGETDATA"]
    for i, token in enumerate(tokens):
        check(L, 72, 136 + i * 38, token, 281 + i)
    L.text(400, 140, "MPH6_WEATHER", font="Helvetica12", color=INK)
    L.rectangle(400, 162, 640, 194, BRASS, priority=3)
    L.rectangle(402, 164, 638, 192, ENAMEL, priority=4)
    L.section("CONTROL", Type="TEXTCYCLE", Location=L.pt(412, 170), Font="Helvetica12",
              Color="224,160,48", Disabled=DULL, Justify="LEFT", Priority=5, ID=237,
              Prompt="#{MPL_CYCLE_PROMPT}#", Item1="-")
    L.text(400, 230, "MPH6_TIME", font="Helvetica12", color=INK)
    spinner(L, 400, 252, 236)
    foot(L, [("MPL_BACK", 204), ("MPL_DONE", 225)])
    L.write("DPHost_Parameters.dsf")


def spinner(L, x, y, ident):
    """The time of day on a small brass plate; the ends of the plate step
    it down (left) and up (right), the arrow keys too."""
    z = L.z
    w, h = z.small
    keys = {"Type": "SPINNER", "SpinType": "HOUR", "Image": "BtnSmall", "Transparent": "TRUE"}
    for i, state in enumerate(("Up", "Down", "Hilite", "Disable")):
        keys["UV" + state] = "0,%d,%d,%d" % (i * h, w, (i + 1) * h)
    keys["Location"] = L.pt(x, y)
    keys["Font"] = "DD14b" if z.width == 1024 else "CIC"
    keys["Justify"] = "CENTER"
    keys["TextLocation"] = "0,-2"
    keys["TextDownLocation"] = "0,0"
    keys["Text"] = "0000"
    for state, colour in zip(("Up", "Down", "Hilite", "Disable"), (ENAMEL, ENAMEL, ENAMEL, DULL)):
        keys["TextColor" + state] = colour + ",255"
    e = z.s(30)
    bx, by = z.s(x - L.ox), z.s(y - L.oy)
    keys["DnImageBounds"] = "%d,%d,%d,%d" % (bx - e - 4, by, bx - 4, by + h)
    keys["DnImageUV"] = "0,%d,%d,%d" % (h, e, 2 * h)
    keys["UpImageBounds"] = "%d,%d,%d,%d" % (bx + w + 4, by, bx + w + 4 + e, by + h)
    keys["UpImageUV"] = "%d,%d,%d,%d" % (w - e, h, w, 2 * h)
    keys["Inc"] = 100
    keys["ShiftInc"] = 10
    keys["Priority"] = 6
    keys["ID"] = ident
    L.section("CONTROL", **keys)
    L.text(x - 19, y + 8, "-", font="DD14b", color=ENAMEL, justify="CENTER", token=False, priority=8)
    L.text(x + w + 19, y + 8, "+", font="DD14b", color=ENAMEL, justify="CENTER", token=False, priority=8)


def unit_page(z, name, comment, units, desc, overlay, buttons, title):
    L = page(z, comment)
    heading(L, title)
    scenario_name(L, overlay)
    L.text(64, 144, "MPL_UNIT_SIDE", font="Helvetica12", color=RED_INK)
    L.text(224, 144, "MPL_UNIT_NAME", font="Helvetica12", color=RED_INK)
    L.text(424, 144, "MPL_UNIT_OWNER", font="Helvetica12", color=RED_INK)
    L.list(60, 166, 652, 440, units, (160, 200, 212), "Helvetica12", INK, 20, select=True)
    L.rectangle(60, 450, 652, 451, RED_INK, priority=3)
    description(L, 64, 460, 652, 640, desc)
    foot(L, buttons)
    L.write(name)


def host_units(z):
    unit_page(z, "DPHost_StartGame.dsf", """
Host page 4: the scenario's boats with their sides and owners (list 224;
actuating a row takes that boat), the description (219, overlay 219: the
name); start (221), back (204).
""", 224, 219, 219, [("MPL_BACK", 204), ("MPL_START_GAME", 221)], "MPL_UNITS_TITLE")


def peer_connect(z):
    L = page(z, """
Peer page 0: the player's name (301) and the known hosts (list 327: name,
address, port); leave (305), connect (306), delete (324), add (325).
""")
    heading(L, "MPL_JOIN_TITLE", "MPL_JOIN_HINT")
    field(L, 64, 130, 400, "MPL_PLAYER_NAME", 301, 63)
    L.text(64, 200, "MPL_HOST_NAME", font="Helvetica12", color=RED_INK)
    L.text(264, 200, "MPL_ADDRESS", font="Helvetica12", color=RED_INK)
    L.text(504, 200, "MPL_PORT", font="Helvetica12", color=RED_INK)
    L.list(60, 222, 652, 560, 327, (200, 240, 132), "Helvetica12", INK, 20, select=True)
    L.button(64, 590, "MPL_ADD", 325, sheet="BtnSmall")
    L.button(231, 590, "MPL_DELETE", 324, sheet="BtnSmall")
    foot(L, [("MPL_QUIT", 305), ("MPL_CONNECT", 306)])
    L.write("DPPlay_Connect.dsf")


def peer_mission(z):
    L = page(z, """
Peer page 1: the scenario the host offers (overlay 310) with its
description and parameters (list 312); leave (305).
""")
    heading(L, "MPL_OFFER_TITLE", None)
    scenario_name(L, 310)
    description(L, 64, 150, 652, 640, 312)
    L.rectangle(60, 656, 652, 658, RED_INK, priority=3)
    L.text(64, 688, "MPL_WAIT_HOST", font="Helvetica12", color=RED_INK)
    L.button(502, 678, "MPL_QUIT", 305, sheet="BtnSmall")
    L.write("DPPlay_Mission.dsf")


def peer_units(z):
    unit_page(z, "DPPlay_UnitSelect.dsf", """
Peer page 2: the scenario's boats with their sides and owners (list 317;
actuating a row asks the host for that boat), the description (312,
overlay 310: the name); leave (305).
""", 317, 312, 310, [("MPL_QUIT", 305)], "MPL_UNITS_TITLE")


def peer_add(z):
    L = page(z, """
Peer page 3: a new host's name (302), address (303) and port (328); OK
(326, once all three hold text) and cancel (305).
""")
    heading(L, "MPL_ADD_TITLE", "MPL_ADD_HINT")
    field(L, 64, 140, 400, "MPL_HOST_NAME", 302, 63)
    field(L, 64, 220, 400, "MPL_ADDRESS", 303, 63)
    field(L, 64, 300, 160, "MPL_PORT", 328, 5)
    foot(L, [("MPL_CANCEL", 305), ("MPL_OK", 326)])
    L.write("DPPlay_AddServer.dsf")


def quit_slip(z):
    L = Layout(z, """
Leaving the lobby: the two lines (overlays 405, 406) say what leaving does
to the session; leave (QuitMulti) or stay.
""", origin=SLIP[:2])
    L.dialog(SLIP, modal=True)
    L.frame(*SLIP, "FrameSlip", PAPER)
    L.text(512, 314, "", justify="CENTER", color=RED_INK, ident=405, token=False)
    L.text(512, 352, "", font="Helvetica12", justify="CENTER", color=INK, ident=406, token=False)
    L.button(317, 420, "QUITHOST_LEAVE", 1, action="QuitMulti", sheet="BtnSmall")
    L.button(557, 420, "QUIT_CANCEL", 2, action="CancelQuit", sheet="BtnSmall", keycmd="CANCEL")
    L.write("DPQuitSetup.dsf")


def main():
    for z in (Size(1024, "Interface", "1024"), Size(800, "Interface\\800", "800")):
        multi(z)
        host_config(z)
        host_scenario(z)
        host_offer(z)
        host_parameters(z)
        host_units(z)
        peer_connect(z)
        peer_mission(z)
        peer_units(z)
        peer_add(z)
        quit_slip(z)


if __name__ == "__main__":
    main()
