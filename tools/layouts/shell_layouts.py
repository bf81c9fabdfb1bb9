#!/usr/bin/env python3
"""Writes the front end's layouts at both screen sizes.

Every screen is described once below in the units of the 1024 x 768 screen;
the 800 x 600 layouts are the same screens scaled by 0.78125, with the art
kit's 800 pictures and their own cell sizes. Run it from the repository root
after changing a screen:

    python3 tools/layouts/shell_layouts.py

and commit data/Shell/DSF/1024 and data/Shell/DSF/800 with it. Texts are
tokens of Text/<language>/Shell.stb, written #{TOKEN}#.
"""
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "data", "Shell", "DSF")

# Colours of the kit (tools/artgen/palette.txt).
ENAMEL = "21,21,21"
ENGRAVED = "232,224,200"
DULL = "78,74,66"
INK = "43,33,24"
RED_INK = "139,26,26"
BRASS = "176,141,87"
BRASS_LIGHT = "227,201,139"
AMBER = "224,160,48"


class Size:
    def __init__(self, width):
        self.width = width
        self.k = width / 1024.0
        self.folder = "Interface" if width == 1024 else "Interface\\800"
        # Cells of the state sheets at this size.
        self.plate = (300, 44) if width == 1024 else (234, 34)
        self.small = (150, 36) if width == 1024 else (118, 28)
        self.lamp = (28, 28) if width == 1024 else (22, 22)
        self.slider = ((320, 40), (40, 40)) if width == 1024 else ((250, 31), (31, 31))

    def s(self, v):
        return int(round(v * self.k))

    def pt(self, x, y):
        return "%d,%d" % (self.s(x), self.s(y))

    def rect(self, l, t, r, b):
        return "%d,%d,%d,%d" % (self.s(l), self.s(t), self.s(r), self.s(b))


class Layout:
    def __init__(self, size, comment):
        self.z = size
        self.lines = ["; " + l for l in comment.strip().splitlines()]
        self.lines += ["[PREPROCESS]", "Flag=TRUE", ""]

    def section(self, name, **keys):
        self.lines.append("[%s]" % name)
        for k, v in keys.items():
            self.lines.append("%s=%s" % (k, v))
        self.lines.append("")

    def dialog(self, background=None, bounds=(0, 0, 1024, 768), modal=False, strings=None, extra=None):
        z = self.z
        keys = {"Bounds": z.rect(*bounds), "ImageFolder": z.folder}
        # A full screen's picture is the dialog's; a window over a screen
        # carries its own.
        if background and not modal:
            keys["Background"] = background
        if extra:
            keys.update(extra)
        self.section("DIALOG", **keys)
        win = {"Bounds": z.rect(*bounds)}
        if modal:
            win["Modal"] = "TRUE"
            if background:
                win["Background"] = background
        self.section("WINDOW", **win)
        if strings:
            self.section("STRINGS", **{"String%d" % (i + 1): t for i, t in enumerate(strings)})

    def text(self, x, y, token, font="DD14b", color=ENGRAVED, justify=None, ident=None, literal=False):
        keys = {"Location": self.z.pt(x, y), "Font": font}
        if justify:
            keys["Justify"] = justify
        keys["Text"] = token if literal else "#{%s}#" % token
        keys["Color"] = color
        if ident is not None:
            keys["ID"] = ident
        self.section("TEXT", **keys)

    def rectangle(self, l, t, r, b, color, ident=None, clickable=None):
        keys = {"Bounds": self.z.rect(l, t, r, b), "Color": color}
        if ident is not None:
            keys["ID"] = ident
        if clickable is not None:
            keys["Clickable"] = clickable
        self.section("RECTANGLE", **keys)

    def image(self, x, y, name, ident=None):
        keys = {"Location": self.z.pt(x, y), "Image": name}
        if ident is not None:
            keys["ID"] = ident
        self.section("IMAGE", **keys)

    def button(self, x, y, token, ident, action=None, sheet="BtnPlate", keycmd=None):
        z = self.z
        w, h = z.plate if sheet == "BtnPlate" else z.small
        keys = {"Type": "TEXTBUTTON", "Image": sheet, "Transparent": "TRUE"}
        for i, state in enumerate(("Up", "Down", "Hilite", "Disable")):
            keys["UV" + state] = "0,%d,%d,%d" % (i * h, w, (i + 1) * h)
        keys["Location"] = z.pt(x, y)
        keys["Font"] = "DD14b"
        keys["Justify"] = "CENTER"
        # From the plate's centre.
        keys["TextLocation"] = "0,-2"
        keys["TextDownLocation"] = "0,2"
        keys["Text"] = "#{%s}#" % token
        for state, colour in zip(("Up", "Down", "Hilite", "Disable"), (ENAMEL, ENAMEL, ENAMEL, DULL)):
            keys["TextColor" + state] = colour + ",255"
        if action:
            keys["Action"] = action
        if keycmd:
            keys["KeyCmd"] = keycmd
        keys["ID"] = ident
        self.section("CONTROL", **keys)

    def check(self, x, y, token, ident, color=ENGRAVED):
        """A pilot lamp with its label to the right."""
        z = self.z
        w, h = z.lamp
        keys = {"Type": "TEXTCHECK", "Image": "BtnLamp", "Transparent": "TRUE"}
        for i, state in enumerate(("Up", "Down", "Hilite", "Disable", "UpOn", "DownOn", "HiliteOn", "DisableOn")):
            keys["UV" + state] = "0,%d,%d,%d" % (i * h, w, (i + 1) * h)
        keys["Location"] = z.pt(x, y)
        keys["Font"] = "CIC"
        keys["Justify"] = "LEFT"
        keys["TextLocation"] = "%d,%d" % (w + z.s(12), h // 2 - 8)
        keys["TextDownLocation"] = "0,0"
        keys["Text"] = "#{%s}#" % token
        looks = ("Up", "Down", "Hilite", "Disable", "UpOn", "DownOn", "HiliteOn", "DisableOn")
        for state, colour in zip(looks, [color] * 3 + [DULL] + [color] * 3 + [DULL]):
            keys["TextColor" + state] = colour + ",255"
        keys["ID"] = ident
        self.section("CONTROL", **keys)

    def slider(self, x, y, ident, maximum, value=0):
        z = self.z
        (tw, th), (kw, kh) = z.slider
        self.section("CONTROL", Type="SLIDER", Image="Slider", Transparent="TRUE",
                     Background="0,0,%d,%d" % (tw, th), Thumb="%d,0,%d,%d" % (tw, tw + kw, kh),
                     ThumbTransparent="TRUE",
                     Bounds="%d,%d,%d,%d" % (z.s(x), z.s(y), z.s(x) + tw, z.s(y) + th),
                     ThumbWidth=kw, ThumbHeight=kh, Min=0, Max=maximum, Default=value, ID=ident)

    def write(self, name):
        folder = os.path.join(ROOT, str(self.z.width))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "w") as f:
            f.write("\n".join(self.lines).rstrip() + "\n")


# ---- the screens

# The command panel of MainBack and MenuBack: 652,160 - 992,712, heading on
# x 822, y 190, buttons 300 wide at x 672 from y 236, 64 apart.
PANEL_X = 672
PANEL_Y = 236
PANEL_STEP = 64


def menu(size, name, comment, background, title, heading, rows, escape=None):
    lay = Layout(size, comment)
    lay.dialog(background)
    if title:
        lay.text(320, 56, title, font="DD14b", color=ENAMEL, justify="CENTER")
    lay.text(822, 182, heading, font="DD14b", color=ENGRAVED, justify="CENTER")
    for i, (token, action) in enumerate(rows):
        keycmd = "CANCEL" if action == escape else None
        lay.button(PANEL_X, PANEL_Y + PANEL_STEP * i, token, 100 + i, action, keycmd=keycmd)
    lay.write(name)


def menus(size):
    menu(size, "Kv2.DSF", "The main menu: the boat at night and the command panel.", "MainBack", None,
         "MAIN_HEADING",
         [("MAIN_SINGLE", "ScenarioMenu"), ("MAIN_CAMPAIGN", "CampaignMenu"), ("MAIN_MULTIPLAYER", "Multiplayer"),
          ("MAIN_MUSEUM", "Museum"), ("MAIN_OPTIONS", "Configuration"), ("MAIN_QUIT", "Credits")])
    menu(size, "ScenarioMenu.DSF", "Single missions: a new one, a saved one or a random one.", "MenuBack",
         "SCENARIO_TITLE", "SCENARIO_HEADING",
         [("SCENARIO_NEW", "ScenarioNew"), ("SCENARIO_OLD", "ScenarioOld"), ("SCENARIO_GEN", "ScenarioGen"),
          ("MENU_BACK", "Kv2")], escape="Kv2")
    menu(size, "CampaignMenu.DSF", "Careers: a new one or one that goes on.", "MenuBack",
         "CAMPAIGN_TITLE", "CAMPAIGN_HEADING",
         [("CAMPAIGN_NEW", "CampaignNew"), ("CAMPAIGN_OLD", "CampaignOld"), ("MENU_BACK", "Kv2")], escape="Kv2")
    menu(size, "Museum.DSF", "The museum: the best commanders and the credits.", "MenuBack",
         "MUSEUM_TITLE", "MUSEUM_HEADING",
         [("MUSEUM_COMMANDERS", "TopCommanders"), ("MUSEUM_CREDITS", "Credits"), ("MENU_BACK", "Kv2")],
         escape="Kv2")
    menu(size, "Configuration.DSF", "The options: realism, graphics and sound.", "MenuBack",
         "OPTIONS_TITLE", "OPTIONS_HEADING",
         [("OPTIONS_REALISM", "Realism"), ("OPTIONS_GRAPHICS", "Graphics"), ("OPTIONS_SOUND", "Sound"),
          ("MENU_BACK", "Kv2")], escape="Kv2")
    menu(size, "Multiplayer.DSF", "Multiplayer: host a session or join one.", "MenuBack",
         "MULTI_TITLE", "MULTI_HEADING",
         [("MULTI_HOST", "MultiHost"), ("MULTI_JOIN", "MultiJoin"), ("MENU_BACK", "Kv2")], escape="Kv2")


def splashes(size):
    z = size
    lay = Layout(size, "The intro movie over black; a click anywhere (overlay 10) moves on.")
    lay.dialog()
    lay.rectangle(0, 0, 1024, 768, "0,0,0", ident=10, clickable="TRUE")
    width = 800 if z.width == 1024 else 640
    height = 600 if z.width == 1024 else 480
    x = (z.width - width) // 2
    y = (int(z.width * 0.75) - height) // 2
    lay.section("CONTROL", Type="MOVIE", Movie="Intro", Location="%d,%d" % (x, y),
                ID=20, Show="TRUE")
    lay.write("IntroMovie.DSF")

    lay = Layout(size, "The publisher's splash; its two notices (overlays 11 and 12) appear after 4 s.")
    lay.dialog("SplashPublisher")
    lay.text(512, 560, " ", font="Helvetica12", color=ENGRAVED, justify="CENTER", ident=11, literal=True)
    lay.text(512, 590, " ", font="Helvetica12", color=ENGRAVED, justify="CENTER", ident=12, literal=True)
    lay.section("CONTROL", Type="HOTRECT", Bounds=z.rect(0, 0, 1024, 768), ID=10)
    lay.write("QSSplash.dsf")

    lay = Layout(size, "The developer's splash; a click moves on to the main menu.")
    lay.dialog("SplashDeveloper")
    lay.section("CONTROL", Type="HOTRECT", Bounds=z.rect(0, 0, 1024, 768), ID=10)
    lay.write("SplashScrn.DSF")

    lay = Layout(size, """The closing credits: 21 pairs of lines, role (20-40) and name (50-70), one
spacing apart down the screen; they roll up and are filled as they go.
A click anywhere (overlay 10) ends the program.""")
    lay.dialog("CreditsBack")
    lay.rectangle(0, 0, 1024, 768, "0,0,0,0", ident=10, clickable="TRUE")
    screen_h = int(z.width * 0.75)
    step = (screen_h + 48) / 21.0
    for i in range(21):
        y = int(round(12 + step * i))
        lay.section("TEXT", Location="%d,%d" % (z.width // 2 - 20, y), Font="DD14b", Justify="RIGHT", Text=" ",
                    Color="255,255,255", ID=20 + i)
        lay.section("TEXT", Location="%d,%d" % (z.width // 2 + 20, y), Font="Helvetica12", Text=" ",
                    Color="255,255,255", ID=50 + i)
    lay.write("Credits.DSF")


def message_dialog(size):
    # A window over the screen: its own layer, whose elements stand in the
    # window's coordinates (its top left corner is 0,0). The buttons stand in
    # pairs: OK alone in the middle, OK and Cancel, or Yes and No side by side.
    lay = Layout(size, """The message dialog of the screens: up to eight lines (2010-2017) and OK
(2003), OK and Cancel (2003, 2004) or Yes and No (2005, 2006). Its strings are
the messages the screens show by number.""")
    l, t, r, b = 272, 244, 752, 524
    lay.dialog("FrameDialog", bounds=(l, t, r, b), modal=True, strings=[
        "#{ERR_UNKNOWN}#", "#{ERR_NO_FILE}#", "#{ERR_SETTINGS_NOT_SAVED}#",
        "#{ERR_REPLAY_SAVED}#", "#{ERR_DELETE_SAVE}#", "#{ERR_DELETE_CAREER}#",
        "#{ERR_OVERWRITE}#", "#{ERR_BAD_CAREER}#", "#{ERR_CAREER_DAMAGED}#", "#{ERR_CANNOT_START}#"])
    w = r - l
    for i in range(8):
        lay.text(w // 2, 30 + 22 * i, " ", font="Helvetica12", color=INK, justify="CENTER", ident=2010 + i,
                 literal=True)
    lay.button(w // 2 - 160, 214, "ERR_OK", 2003, sheet="BtnSmall", keycmd="OKAY")
    lay.button(w // 2 + 10, 214, "ERR_CANCEL", 2004, sheet="BtnSmall", keycmd="CANCEL")
    lay.button(w // 2 - 160, 214, "ERR_YES", 2005, sheet="BtnSmall")
    lay.button(w // 2 + 10, 214, "ERR_NO", 2006, sheet="BtnSmall")
    lay.write("ErrDlg.DSF")


def options(size):
    z = size
    # Realism: the options on an enamel panel, the scale, the factor, presets.
    lay = Layout(size, """Realism: twelve options (9501-9512), the damage scale (9516) and the
realism factor (text 9516, string 0 its format), three presets (9518-9520),
Accept (9515) and Back (9514, hidden with its plate 9517 in a campaign).""")
    lay.dialog("MenuBack", strings=["#{REALISM_FACTOR}#"])
    lay.text(320, 56, "REALISM_TITLE", color=ENAMEL, justify="CENTER")
    lay.rectangle(40, 150, 620, 716, BRASS)
    lay.rectangle(46, 156, 614, 710, ENAMEL)
    lay.text(330, 170, "REALISM_HEADING", justify="CENTER")
    options_ = ["REALISM_AMMO", "REALISM_FUEL", "REALISM_DUDS", "REALISM_BATTERY", "REALISM_VISIBILITY",
                "REALISM_RELOADS", "REALISM_AGROUND", "REALISM_EXTERNAL", "REALISM_SAILING",
                "REALISM_VOICES", "REALISM_DEPTH", "REALISM_TARGET"]
    for i, token in enumerate(options_):
        lay.check(72, 212 + 34 * i, token, 9501 + i)
    lay.text(72, 628, "REALISM_DAMAGE", font="CIC")
    lay.slider(260, 620, 9516, 10)
    lay.text(822, 182, "REALISM_PRESETS", justify="CENTER")
    lay.button(PANEL_X, PANEL_Y, "REALISM_EASY", 9518)
    lay.button(PANEL_X, PANEL_Y + PANEL_STEP, "REALISM_MEDIUM", 9519)
    lay.button(PANEL_X, PANEL_Y + 2 * PANEL_STEP, "REALISM_FULL", 9520)
    lay.text(822, PANEL_Y + 3 * PANEL_STEP + 8, "REALISM_FACTOR_LABEL", font="CIC", justify="CENTER")
    lay.text(822, PANEL_Y + 3 * PANEL_STEP + 34, " ", font="DD14b", color=AMBER, justify="CENTER", ident=9516,
             literal=True)
    lay.button(PANEL_X, PANEL_Y + 5 * PANEL_STEP, "MENU_ACCEPT", 9515, keycmd="OKAY")
    lay.text(822, PANEL_Y + 6 * PANEL_STEP - 24, "REALISM_BACK_HINT", font="CIC", justify="CENTER", ident=9517)
    lay.button(PANEL_X, PANEL_Y + 6 * PANEL_STEP, "MENU_BACK", 9514, keycmd="CANCEL")
    lay.write("Realism.DSF")

    lay = Layout(size, """Graphics: the display modes (9501), the detail switches (9502-9507, 9509),
the detail bias (9508), Cancel (9513) and OK (9514).""")
    lay.dialog("MenuBack")
    lay.text(320, 56, "GRAPHICS_TITLE", color=ENAMEL, justify="CENTER")
    lay.rectangle(40, 150, 620, 716, BRASS)
    lay.rectangle(46, 156, 614, 710, ENAMEL)
    lay.text(330, 170, "GRAPHICS_MODES", justify="CENTER")
    lay.rectangle(72, 206, 588, 376, BRASS_LIGHT)
    lay.rectangle(74, 208, 586, 374, "233,223,197")
    lay.section("CONTROL", Type="LISTBOX", Bounds=z.rect(82, 214, 578, 368), ID=9501, Font="Courier",
                SelectStyle="Fill", SelectColor=BRASS, TextColor=INK, TextSelectColor=ENAMEL,
                BackgroundColor="233,223,197")
    checks = [("GRAPHICS_FOG", 9502), ("GRAPHICS_MIPMAP", 9503), ("GRAPHICS_RANGEFOG", 9504),
              ("GRAPHICS_TABLEFOG", 9505), ("GRAPHICS_BUMP", 9506), ("GRAPHICS_SPECULAR", 9507),
              ("GRAPHICS_HOTTEXT", 9509)]
    for i, (token, ident) in enumerate(checks):
        lay.check(72, 396 + 34 * i, token, ident)
    lay.text(72, 646, "GRAPHICS_BIAS", font="CIC")
    lay.slider(260, 638, 9508, 10)
    lay.text(822, 182, "GRAPHICS_HEADING", justify="CENTER")
    lay.button(PANEL_X, PANEL_Y, "MENU_OK", 9514, keycmd="OKAY")
    lay.button(PANEL_X, PANEL_Y + PANEL_STEP, "MENU_CANCEL", 9513, keycmd="CANCEL")
    lay.text(822, PANEL_Y + 2 * PANEL_STEP + 10, "GRAPHICS_NEXT_START", font="CIC", justify="CENTER")
    lay.write("Graphics.DSF")

    lay = Layout(size, """Sound: master (9501), effects (9502), music (9503), voices (9504) and
movies (9505), 0 to 255; Cancel (9513) and OK (9514).""")
    lay.dialog("MenuBack")
    lay.text(320, 56, "SOUND_TITLE", color=ENAMEL, justify="CENTER")
    lay.rectangle(40, 150, 620, 560, BRASS)
    lay.rectangle(46, 156, 614, 554, ENAMEL)
    lay.text(330, 170, "SOUND_LEVELS", justify="CENTER")
    rows = ["SOUND_MASTER", "SOUND_EFFECTS", "SOUND_MUSIC", "SOUND_VOICES", "SOUND_MOVIES"]
    for i, token in enumerate(rows):
        lay.text(72, 226 + 64 * i, token, font="CIC")
        lay.slider(260, 218 + 64 * i, 9501 + i, 255)
    lay.text(822, 182, "SOUND_HEADING", justify="CENTER")
    lay.button(PANEL_X, PANEL_Y, "MENU_OK", 9514, keycmd="OKAY")
    lay.button(PANEL_X, PANEL_Y + PANEL_STEP, "MENU_CANCEL", 9513, keycmd="CANCEL")
    lay.write("Sound.DSF")


# The scenario screens and the debriefing: an enamel panel on the left with
# the paper lists, the command panel on the right.
RFS_STRINGS = ["RFS_NO_RESULTS", "RFS_ACHIEVED", "RFS_NOT_ACHIEVED",
               "RFS_FMT_SURVIVE", "RFS_FMT_SURVIVE_TYPE", "RFS_FMT_SURVIVE_UNIT", "RFS_FMT_DESTROY",
               "RFS_FMT_DESTROY_TYPE", "RFS_FMT_DESTROY_UNIT", "RFS_FMT_REACH", "RFS_FMT_REACH_UNIT",
               "RFS_FMT_TONNAGE", "RFS_FMT_TONNAGE_CARGO", "RFS_FMT_TONNAGE_WARSHIP",
               "RFS_REQUIRED", "RFS_OPTIONAL", "RFS_FMT_RETURN", "RFS_OBJECTIVES",
               "RFS_UNUSED", "RFS_UNUSED", "RFS_UNUSED", "RFS_UNUSED", "RFS_UNUSED", "RFS_UNUSED"] + \
              ["RFS_SHIP_%d" % i for i in range(14)] + ["RFS_SUBMARINE"] + \
              ["RFS_AIRCRAFT_%d" % i for i in range(6)] + \
              ["RFS_VEHICLE", "RFS_EMPLACEMENT", "RFS_PERSONNEL", "RFS_ENEMY_LOST", "RFS_OWN_LOST",
               "RFS_NEUTRAL_LOST"]
PAPER = "233,223,197"


def paper_list(lay, l, t, r, b, ident, select=True, framed=True):
    z = lay.z
    # A list that is hidden takes its own paper along; a frame drawn around
    # it would stay.
    if framed:
        lay.rectangle(l - 2, t - 2, r + 2, b + 2, BRASS_LIGHT)
        lay.rectangle(l, t, r, b, PAPER)
    # Above the paper it stands on, so that its selection shows.
    keys = {"Type": "LISTBOX", "Bounds": z.rect(l + 8, t + 6, r - 8, b - 6), "ID": ident, "Font": "Helvetica12",
            "Priority": 3}
    if select:
        keys.update(SelectStyle="Fill", SelectColor=BRASS + ",255", TextSelectColor=ENAMEL + ",255")
    keys.update(TextColor=INK)
    # A framed list stands on its paper; a list without one carries its own.
    if not framed:
        keys.update(BackgroundColor=PAPER)
    lay.section("CONTROL", **keys)


def missions(size):
    lay = Layout(size, """The briefing of single missions and saved games: the list (7311) with
previous and next (7312, 7313), the picture (7400), the orders of the chosen
mission (7314), Start (7398) and Back (7399).""")
    lay.dialog("MenuBack")
    lay.text(320, 56, "BRIEF_TITLE", color=ENAMEL, justify="CENTER")
    lay.rectangle(40, 150, 620, 716, BRASS)
    lay.rectangle(46, 156, 614, 710, ENAMEL)
    lay.text(330, 168, "BRIEF_MISSIONS", justify="CENTER")
    paper_list(lay, 72, 200, 588, 330, 7311)
    lay.text(330, 346, "BRIEF_ORDERS", justify="CENTER")
    paper_list(lay, 72, 378, 588, 696, 7314, select=False)
    lay.text(822, 182, "BRIEF_HEADING", justify="CENTER")
    lay.section("IMAGE", Bounds=lay.z.rect(672, 216, 972, 366), Image="ScenPicture", ID=7400)
    # Previous, next, the area chart and the boat, then start and back.
    step = 52
    lay.button(PANEL_X, 384, "BRIEF_PREVIOUS", 7312)
    lay.button(PANEL_X, 384 + step, "BRIEF_NEXT", 7313)
    lay.button(PANEL_X, 384 + 2 * step, "BRIEF_AREA", 8002)
    lay.button(PANEL_X, 384 + 3 * step, "BRIEF_BOAT", 9002)
    lay.button(PANEL_X, 384 + 4 * step + 12, "BRIEF_START", 7398, keycmd="OKAY")
    lay.button(PANEL_X, 384 + 5 * step + 12, "MENU_BACK", 7399, keycmd="CANCEL")
    lay.write("ScenarioBriefing.DSF")

    lay = Layout(size, """The debriefing after a mission: the report on paper (5012 after a success,
5016 after a defeat, when the picture is Defeat and Continue (5011) and the
heading (5014) move 260 to the left), Continue and Fly Again (5013).""")
    lay.dialog("MenuBack", strings=["#{%s}#" % t for t in RFS_STRINGS])
    lay.text(320, 56, "RFS_TITLE", color=ENAMEL, justify="CENTER")
    paper_list(lay, 56, 160, 604, 712, 5012, select=False, framed=False)
    paper_list(lay, 668, 384, 980, 700, 5016, select=False, framed=False)
    lay.text(822, 182, "RFS_HEADING", justify="CENTER", ident=5014)
    # Sail Again stands lower than a menu's next row: on a defeat it heads the
    # Defeat picture's shorter panel, whose top stays clear of Continue.
    lay.button(PANEL_X, PANEL_Y, "RFS_CONTINUE", 5011, keycmd="OKAY")
    lay.button(PANEL_X, PANEL_Y + PANEL_STEP + 16, "RFS_AGAIN", 5013)
    lay.write("ReturnFromSim.DSF")


if __name__ == "__main__":
    for width in (1024, 800):
        size = Size(width)
        menus(size)
        splashes(size)
        message_dialog(size)
        options(size)
        missions(size)
