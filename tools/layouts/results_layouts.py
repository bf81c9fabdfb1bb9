#!/usr/bin/env python3
"""Writes the sim's results screens and their small dialogs at every size.

The results screen is a logbook page in a steel frame on the left of the
live view of the sea, its buttons on a steel rail at the right; the
multiplayer results add the chat. The quit, host warning and save dialogs
are brass-framed paper slips over it. Every screen is described once in the
units of the 1024 x 768 screen; DSF/800 is the same scaled by 0.78125 and
DSF/ (the 640 x 480 screen) by 0.625, with the 800 pictures where they fit
and plain frames where they do not. Run it from the repository root after
changing a screen:

    python3 tools/layouts/results_layouts.py

and commit data/Sim/DSF with it. Button captions are tokens of
Text/<language>/Sim.stb, written #{TOKEN}#; the results texts are the
screen's own numbered strings.
"""
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "data", "Sim", "DSF")

# Colours of the kit (tools/artgen/palette.txt).
ENAMEL = "21,21,21"
ENGRAVED = "232,224,200"
DULL = "78,74,66"
INK = "43,33,24"
RED_INK = "139,26,26"
BRASS = "176,141,87"
PAPER = "233,223,197"
STEEL = "96,104,108"
STEEL_DARK = "52,58,62"

# The screen's texts by number (the results dialogs read them by index).
# Objective texts take the arguments their objective gives: the required
# share (%d), a type, unit, group, square or base name (%s), a tonnage (%d).
RESULT_STRINGS = [
    "Total",  # 0 total tonnage row
    "Achieved",  # 1
    "Not achieved",  # 2
    "Keep %d%% of our forces afloat",  # 3 SURVIVE
    "Keep %d%% of our %s afloat",  # 4 SURVIVE a type
    "Bring %s through",  # 5 SURVIVE a unit
    "Destroy %d%% of the enemy forces",  # 6 DESTROY
    "Destroy the enemy's %s",  # 7 DESTROY a type or category
    "Sink %s",  # 8 DESTROY a unit
    "Destroy the group %s",  # 9 DESTROY a group
    "Reach naval grid square %s",  # 10 REACH a position
    "Meet %s",  # 11 REACH a unit
    "Identify the target vessel",  # 12
    "Identify the target group",  # 13
    "Sink %d tons of shipping",  # 14
    "Sink %d tons of merchant shipping",  # 15
    "Sink %d tons of warships",  # 16
    "Primary objectives",  # 17
    "Secondary objectives",  # 18
    "Return to %s",  # 19 RETURN_TO_BASE
    "Send contact reports",  # 20
    "Send weather reports",  # 21
    "Mission failed",  # 22 game state 0
    "Mission accomplished",  # 23
    "Mission accomplished, boat home",  # 24
    "Boat lost",  # 25
    "Crew taken prisoner",  # 26
    "Crew picked up by our own side",  # 27
    "Patrol abandoned",  # 28
    "Time ran out",  # 29
    "Patrol ended with the enemy in sight",  # 30
    "-",  # 31
    "-",  # 32
    "-",  # 33
    "Enemy losses",  # 34
    "Our losses",  # 35
    "Neutral losses",  # 36
    "-",  # 37
    "cause unknown",  # 38 loss causes 0..7
    "sunk by a warship",  # 39
    "sunk from the air",  # 40
    "lost below her crush depth",  # 41
    "lost in a collision",  # 42
    "Boat scuttled by her crew",  # 43 (stands alone)
    "lost with all hands",  # 44
    "lost by flooding",  # 45
    "gunfire",  # 46 weapon of the loss
    "torpedo",  # 47
    "rocket",  # 48
    "depth charges",  # 49
    "bombs",  # 50
    "mine",  # 51
    "ramming",  # 52
    "unknown weapon",  # 53
    "A saved game of that name exists. OK writes over it.",  # 54
    "Merchant",  # 55
    "Warships",  # 56
    "Patrol saved.",  # 57
    "The patrol cannot be saved under that name. Choose another.",  # 58
    "Result",  # 59 objective columns
    "Type",  # 60 loss columns
    "Sunk by",  # 61
    "Tons",  # 62
    "Value",  # 63
    "Fighters shot down: %d",  # 64 FIGHTER
    "Attack aircraft shot down: %d",  # 65
    "Bombers shot down: %d",  # 66
    "Dive bombers shot down: %d",  # 67
    "Torpedo bombers shot down: %d",  # 68
    "Scouts shot down: %d",  # 69
    "Helicopters shot down: %d",  # 70
    "Shoot down the enemy's %s",  # 71 DESTROY counting aircraft
    "Not saved: the disk is full or cannot be written.",  # 72 the save's file could not be written
]


class Size:
    def __init__(self, width, folder, subfolder):
        self.width = width
        self.k = width / 1024.0
        self.folder = folder
        self.subfolder = subfolder
        self.pictures = width >= 800
        # Cells of the kit's button sheets at this size.
        if width == 1024:
            self.plate, self.small, self.key = (300, 44), (150, 36), (24, 24)
        else:
            self.plate, self.small, self.key = (234, 34), (118, 28), (19, 19)
        # The 640 screen has no plates of its own: the small one serves.
        self.rail_sheet = "BtnPlate" if self.pictures else "BtnSmall"

    def s(self, v):
        return int(round(v * self.k))

    def pt(self, x, y):
        return "%d,%d" % (self.s(x), self.s(y))

    def rect(self, l, t, r, b):
        return "%d,%d,%d,%d" % (self.s(l), self.s(t), self.s(r), self.s(b))


class Layout:
    def __init__(self, size, comment, origin=(0, 0)):
        self.z = size
        # A window smaller than the screen has a compositor layer of its
        # own, and its elements are placed from its top left.
        self.ox, self.oy = origin
        self.lines = ["; " + l if l else ";" for l in comment.strip().splitlines()]
        self.lines += ["[PREPROCESS]", "Flag=TRUE", ""]

    def section(self, name, **keys):
        self.lines.append("[%s]" % name)
        for k, v in keys.items():
            self.lines.append("%s=%s" % (k, v))
        self.lines.append("")

    def pt(self, x, y):
        return self.z.pt(x - self.ox, y - self.oy)

    def rect(self, l, t, r, b):
        return self.z.rect(l - self.ox, t - self.oy, r - self.ox, b - self.oy)

    def dialog(self, bounds, modal=False, strings=None):
        z = self.z
        self.section("DIALOG", Bounds=z.rect(*bounds), ImageFolder=z.folder)
        win = {"Bounds": z.rect(*bounds), "Background": "NONE"}
        if modal:
            win["Modal"] = "TRUE"
        self.section("WINDOW", **win)
        if strings:
            self.section("STRINGS", **{"String%d" % (i + 1): t for i, t in enumerate(strings)})

    def text(self, x, y, text, font="DD14b", color=INK, justify=None, ident=None, token=True, priority=None):
        keys = {"Location": self.pt(x, y), "Font": font}
        if justify:
            keys["Justify"] = justify
        keys["Text"] = "#{%s}#" % text if token else text
        keys["Color"] = color
        if priority is not None:
            keys["Priority"] = priority
        if ident is not None:
            keys["ID"] = ident
        self.section("TEXT", **keys)

    def rectangle(self, l, t, r, b, color, priority=None):
        keys = {"Bounds": self.rect(l, t, r, b), "Color": color}
        if priority is not None:
            keys["Priority"] = priority
        self.section("RECTANGLE", **keys)

    def image(self, l, t, r, b, name, priority=None):
        keys = {"Image": name, "Bounds": self.rect(l, t, r, b), "Transparent": "TRUE", "Clickable": "FALSE"}
        if priority is not None:
            keys["Priority"] = priority
        self.section("IMAGE", **keys)

    def frame(self, l, t, r, b, picture, inner, rim=BRASS, width=16):
        """A kit picture where the size has it, else the same frame drawn plain."""
        if self.z.pictures:
            self.image(l, t, r, b, picture, priority=1)
            return
        self.rectangle(l, t, r, b, rim, priority=1)
        w = width
        self.rectangle(l + w, t + w, r - w, b - w, inner, priority=1)

    def button(self, x, y, token, ident, action=None, sheet="BtnPlate", keycmd=None):
        z = self.z
        w, h = z.plate if sheet == "BtnPlate" else z.small
        keys = {"Type": "TEXTBUTTON", "Image": sheet, "Transparent": "TRUE"}
        for i, state in enumerate(("Up", "Down", "Hilite", "Disable")):
            keys["UV" + state] = "0,%d,%d,%d" % (i * h, w, (i + 1) * h)
        keys["Location"] = self.pt(x, y)
        keys["Font"] = "DD14b" if sheet == "BtnPlate" or z.width == 1024 else "CIC"
        keys["Justify"] = "CENTER"
        keys["TextLocation"] = "0,-2"
        keys["TextDownLocation"] = "0,2"
        keys["Text"] = "#{%s}#" % token
        for state, colour in zip(("Up", "Down", "Hilite", "Disable"), (ENAMEL, ENAMEL, ENAMEL, DULL)):
            keys["TextColor" + state] = colour + ",255"
        if action:
            keys["Action"] = action
        if keycmd:
            keys["KeyCmd"] = keycmd
        keys["Priority"] = 6
        keys["ID"] = ident
        self.section("CONTROL", **keys)

    def list(self, l, t, r, b, ident, widths, font, color, item_height, scroll=True):
        z = self.z
        keys = {"Type": "LISTBOX", "Bounds": z.rect(l, t, r, b), "ID": ident, "Font": font}
        keys["ItemHeight"] = z.s(item_height)
        keys["TextColor"] = color
        keys["Priority"] = 5
        keys["Transparent"] = "TRUE"
        if scroll:
            # The steel scroll strip of the kit: track, thumb and the two
            # arrow keys, one cell wide.
            c = 16
            keys["Image"] = "ResultsScroll"
            keys["Scroll"] = "0,0,%d,%d" % (c, 4 * c)
            keys["Thumb"] = "%d,0,%d,%d" % (c, 2 * c, c)
            keys["ThumbWidth"] = c
            keys["ThumbHeight"] = c
            keys["ScrollBounds"] = "%d,%d,%d,%d" % (z.s(r) - c, z.s(t), z.s(r), z.s(b))
            keys["UpUp"] = "%d,0,%d,%d" % (2 * c, 3 * c, c)
            keys["UpDown"] = "%d,%d,%d,%d" % (2 * c, c, 3 * c, 2 * c)
            keys["DownUp"] = "%d,0,%d,%d" % (3 * c, 4 * c, c)
            keys["DownDown"] = "%d,%d,%d,%d" % (3 * c, c, 4 * c, 2 * c)
            keys["ButtonWidth"] = c
            keys["ButtonHeight"] = c
        for i, w in enumerate(widths):
            keys["Col%dWidth" % (i + 1)] = z.s(w)
        self.section("CONTROL", **keys)

    def edit(self, l, t, r, b, ident, limit, color=INK, back=PAPER):
        keys = {"Type": "EDITBOX", "ID": ident, "Bounds": self.rect(l, t, r, b), "Font": "Helvetica12"}
        keys["Color"] = color
        keys["BGColor"] = back
        keys["MaxLength"] = limit
        keys["Priority"] = 6
        self.section("CONTROL", **keys)

    def write(self, name):
        folder = os.path.join(ROOT, self.z.subfolder)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "w", newline="\r\n") as f:
            f.write("\n".join(self.lines).rstrip() + "\n")


def results_page(L, title_comment_multi=False):
    """The logbook page: heading (overlay 3), the four-column list (control 2)
    and the outcome (overlay 1)."""
    L.frame(24, 24, 688, 744, "ResultsPanel", PAPER, rim=STEEL, width=20)
    L.text(64, 56, "", font="DD14b", color=INK, ident=3, token=False, priority=4)
    L.rectangle(60, 86, 652, 88, RED_INK, priority=3)
    L.list(60, 96, 652, 648, 2, (240, 120, 130, 62), "Helvetica12", INK, 18)
    L.rectangle(60, 656, 652, 658, RED_INK, priority=3)
    L.text(64, 672, "", font="DD14b", color=INK, ident=1, token=False, priority=4)


def results_dialog(z):
    L = Layout(z, """
The results of a mission over the live view of the sea: the logbook page
with the objectives, the losses and the tonnage, the outcome at its foot,
and the steel rail with continue (4), save (5), leave the boat (6, in
multiplayer) and quit (3). Strings 0-71 are the screen's texts.
""")
    L.dialog((0, 0, 1024, 768), strings=RESULT_STRINGS)
    L.section("VIEWPORT", Bounds=z.rect(0, 0, 1024, 768))
    results_page(L)
    L.frame(704, 468, 1016, 744, "ResultsRail", STEEL_DARK, rim=STEEL, width=6)
    x = 710 if z.pictures else 790
    L.button(x, 488, "RESULTS_LEAVE", 6, sheet=z.rail_sheet)
    L.button(x, 548, "RESULTS_CONTINUE", 4, sheet=z.rail_sheet)
    L.button(x, 608, "RESULTS_SAVE", 5, sheet=z.rail_sheet)
    L.button(x, 680, "RESULTS_QUIT", 3, sheet=z.rail_sheet)
    L.write("ResultsDlg.DSF")


def multi_results_dialog(z):
    L = Layout(z, """
The results of a multiplayer mission: the logbook page as in a single
mission, the chat of the players (list 403, the line being typed 401 and
its send key 402) and the rail with the next mission (4, the host's) and
quit (3). Strings 0-71 are the screen's texts.
""")
    L.dialog((0, 0, 1024, 768), strings=RESULT_STRINGS)
    L.section("VIEWPORT", Bounds=z.rect(0, 0, 1024, 768))
    results_page(L)
    L.frame(704, 24, 1016, 452, "ResultsChat", ENAMEL, rim=STEEL, width=12)
    L.list(724, 44, 996, 396, 403, (272,), "Helvetica12", ENGRAVED, 16, scroll=False)
    L.edit(724, 410, 960, 430, 401, 200, color=ENGRAVED, back="59,42,30")
    c = z.key[0]
    keys = {"Type": "BUTTON", "ID": 402, "Image": "LogKeySend", "Transparent": "TRUE"}
    for i, state in enumerate(("Up", "Down", "Hilite", "Disable")):
        keys["UV" + state] = "0,%d,%d,%d" % (i * c, c, (i + 1) * c)
    keys["Location"] = z.pt(968, 408)
    keys["Priority"] = 6
    L.section("CONTROL", **keys)
    L.frame(704, 588, 1016, 744, "ResultsRail2", STEEL_DARK, rim=STEEL, width=6)
    x = 710 if z.pictures else 790
    L.button(x, 608, "RESULTS_NEXT", 4, sheet=z.rail_sheet)
    L.button(x, 680, "RESULTS_QUIT", 3, sheet=z.rail_sheet)
    L.write("MultiResultsDlg.DSF")


# The slips: 560 x 220 of paper in the brass frame, centred.
SLIP = (232, 274, 792, 494)


def slip(z, comment):
    L = Layout(z, comment, origin=SLIP[:2])
    L.dialog(SLIP, modal=True)
    L.frame(*SLIP, "FrameSlip", PAPER)
    return L


def three_buttons(L, specs):
    xs = (267, 437, 607)
    for x, (token, ident, action, keycmd) in zip(xs, specs):
        L.button(x, 420, token, ident, action=action, sheet="BtnSmall", keycmd=keycmd)


def quit_dialog(z):
    L = slip(z, """
Leaving the results of a mission that is not yet saved: quit without
saving, save first, or stay.
""")
    L.text(512, 314, "QUIT_TITLE", justify="CENTER", color=INK)
    L.text(512, 352, "QUIT_TEXT", font="Helvetica12", justify="CENTER", color=INK)
    three_buttons(L, [("QUIT_PROCEED", 1, "ProceedQuit", None), ("QUIT_SAVE", 2, "SaveQuit", "OKAY"),
                      ("QUIT_CANCEL", 3, "CancelQuit", "CANCEL")])
    L.write("Quit.DSF")


def host_dialog(z, name, text_token):
    L = slip(z, """
The host leaving a multiplayer mission ends it for every player: leave
anyway, or stay.
""")
    L.text(512, 314, "QUITHOST_TITLE", justify="CENTER", color=RED_INK)
    L.text(512, 352, text_token, font="Helvetica12", justify="CENTER", color=INK)
    L.button(317, 420, "QUITHOST_LEAVE", 1, action="QuitMulti", sheet="BtnSmall")
    L.button(557, 420, "QUIT_CANCEL", 2, action="CancelQuit", sheet="BtnSmall", keycmd="CANCEL")
    L.write(name)


def save_dialog(z):
    L = slip(z, """
Saving the patrol: the name (edit 65, without ".gam"), OK (66), cancel
(67) and the prompt (68) that answers the save.
""")
    L.text(512, 300, "SAVE_TITLE", justify="CENTER", color=INK)
    L.text(512, 336, "SAVE_PROMPT", font="Helvetica12", justify="CENTER", color=INK, ident=68)
    L.rectangle(318, 366, 706, 396, "43,33,24", priority=3)
    L.edit(320, 368, 704, 394, 65, 32)
    L.button(357, 420, "SAVE_OK", 66, action="ProceedSave", sheet="BtnSmall", keycmd="OKAY")
    L.button(517, 420, "QUIT_CANCEL", 67, action="CancelQuit", sheet="BtnSmall", keycmd="CANCEL")
    L.write("Save.DSF")


def main():
    for z in (Size(1024, "Interface", "1024"), Size(800, "Interface\\800", "800"),
              Size(640, "Interface\\800", "")):
        results_dialog(z)
        multi_results_dialog(z)
        quit_dialog(z)
        host_dialog(z, "QuitHost.DSF", "QUITHOST_TEXT")
        host_dialog(z, "QuitHost2.DSF", "QUITHOST_TEXT2")
        save_dialog(z)


if __name__ == "__main__":
    main()
