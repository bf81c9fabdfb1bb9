#!/usr/bin/env python3
"""Writes the careers' layouts at both screen sizes: the career choice, the
block text, the set-up between patrols, the totals, the end of a campaign,
the award cabinet, the top commanders and the ten award screens.

They use the front end's kit and conventions (shell_layouts.py: the enamel
panel on the left, the command panel on the right, texts as tokens of
Text/<language>/Shell.stb). Run it from the repository root:

    python3 tools/layouts/campaign_layouts.py
"""
import importlib.util
import os

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("shell_layouts", os.path.join(_here, "shell_layouts.py"))
kit = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(kit)

Layout, Size = kit.Layout, kit.Size
ENAMEL, ENGRAVED, INK, BRASS, AMBER = kit.ENAMEL, kit.ENGRAVED, kit.INK, kit.BRASS, kit.AMBER
PANEL_X, PANEL_Y, PANEL_STEP = kit.PANEL_X, kit.PANEL_Y, kit.PANEL_STEP
paper_list = kit.paper_list

# Award index, screen (and layout) name, picture, title token.
AWARDS = [
    ("AwardIronCross2nd", "IronCross2nd", "AWARD_0"),
    ("AwardIronCross1st", "IronCross1st", "AWARD_1"),
    ("AwardGermanCross", "GermanCross", "AWARD_2"),
    ("AwardKnightsCrossOak", "KnightsCrossOak", "AWARD_3"),
    ("AwardKinghtsCrossSwords", "KnightsCrossSwords", "AWARD_4"),
    ("AwardLongService", "LongService", "AWARD_5"),
    ("AwardCombatClaspBronze", "ClaspBronze", "AWARD_6"),
    ("AwardCombatClaspSilver", "ClaspSilver", "AWARD_7"),
    ("AwardUBoatBadge", "UBoatBadge", "AWARD_8"),
    ("AwardUBoatBadgeDiamonds", "UBoatBadgeDiamonds", "AWARD_9"),
]

# The built-in commanders: invented names, their boats and tonnage.
COMMANDERS = [
    ("Kptlt. Harald Vossberg", "U-38", 238000), ("Kptlt. Emil Tessendorf", "U-64", 214500),
    ("KKpt. Anselm Rudloff", "U-112", 192300), ("Kptlt. Jost Brennecke", "U-21", 171800),
    ("Oblt. Konrad Ahlgrimm", "U-87", 150400), ("Kptlt. Bertram Steinhage", "U-133", 128900),
    ("Kptlt. Wendel Harmsdorf", "U-59", 104200), ("Oblt. Lorenz Quadflieg", "U-146", 86700),
    ("Kptlt. Ruprecht Osterkamp", "U-72", 61300), ("Oblt. Tammo Gerdsen", "U-118", 37500),
]


def picture(lay, x, y, w, h, name):
    # The decorations stand on the enamel (above it) with their own alpha.
    lay.section("IMAGE", Bounds=lay.z.rect(x, y, x + w, y + h), Image=name, Transparent="TRUE", Priority=3)


def panel(lay, title, heading):
    lay.text(320, 56, title, color=ENAMEL, justify="CENTER")
    lay.rectangle(40, 150, 620, 716, BRASS)
    lay.rectangle(46, 156, 614, 710, ENAMEL)
    if heading:
        lay.text(330, 168, heading, justify="CENTER")


def careers(size):
    for name, title, comment in (
            ("CampaignNew.DSF", "CAREER_NEW_TITLE", "A new career: its name (9123), Create (7398)."),
            ("CampaignOld.DSF", "CAREER_OLD_TITLE", "An existing career from the list (7311), Delete removes it.")):
        lay = Layout(size, comment + """
The careers (7311), the name (9123), the new and existing tabs (9102, 9202)
with their lamps (9103, 9203), Open (7398) and Back (7399).""")
        lay.dialog("MenuBack")
        panel(lay, title, "CAREER_LIST")
        paper_list(lay, 72, 200, 588, 540, 7311)
        lay.text(72, 566, "CAREER_NAME", font="CIC")
        lay.rectangle(70, 592, 590, 628, kit.BRASS_LIGHT)
        lay.section("CONTROL", Type="EDITBOX", ID=9123, Bounds=size.rect(72, 594, 588, 626), Font="Courier",
                    Color=INK, BGColor=kit.PAPER, MaxLength=60, Priority=4)
        lay.text(72, 650, "CAREER_OLD_HINT" if name == "CampaignOld.DSF" else "CAREER_NEW_HINT", font="CIC")
        lay.text(822, 182, "CAREER_HEADING", justify="CENTER")
        lay.button(PANEL_X, PANEL_Y, "CAREER_TAB_NEW", 9102)
        lay.check(PANEL_X + 8, PANEL_Y + 50, "CAREER_LAMP_NEW", 9103)
        lay.button(PANEL_X, PANEL_Y + 2 * PANEL_STEP, "CAREER_TAB_OLD", 9202)
        lay.check(PANEL_X + 8, PANEL_Y + 2 * PANEL_STEP + 50, "CAREER_LAMP_OLD", 9203)
        lay.button(PANEL_X, PANEL_Y + 4 * PANEL_STEP, "CAREER_OPEN", 7398, keycmd="OKAY")
        lay.button(PANEL_X, PANEL_Y + 5 * PANEL_STEP, "MENU_BACK", 7399, keycmd="CANCEL")
        lay.write(name)


def text_screens(size):
    lay = Layout(size, "A new period of the campaign: its text (9301) and Continue (9302).")
    lay.dialog("MenuBack")
    panel(lay, "BLOCK_TITLE", "BLOCK_HEADING")
    paper_list(lay, 72, 200, 588, 696, 9301, select=False)
    lay.text(822, 182, "BLOCK_ORDERS", justify="CENTER")
    lay.button(PANEL_X, PANEL_Y, "BLOCK_CONTINUE", 9302, keycmd="OKAY")
    lay.write("NewBlock.DSF")

    lay = Layout(size, "The end of the campaign: the closing words (2911) and the main menu (6011).")
    lay.dialog("MenuBack")
    panel(lay, "END_TITLE", "END_HEADING")
    paper_list(lay, 72, 200, 588, 696, 2911, select=False)
    lay.text(822, 182, "END_ORDERS", justify="CENTER")
    lay.button(PANEL_X, PANEL_Y, "END_MAIN_MENU", 6011, keycmd="OKAY")
    lay.write("EndCampaign.DSF")

    months = ["MONTH_%d" % m for m in range(1, 13)]
    lay = Layout(size, """The career's totals (2901) and Back (6011). Strings 0-11 are the months,
12-16 the labels of the lines.""")
    lay.dialog("MenuBack", strings=["#{%s}#" % t for t in months + [
        "TOTALS_CAREER", "TOTALS_PATROLS", "TOTALS_WARSHIPS", "TOTALS_MERCHANTS", "TOTALS_LIST"]])
    panel(lay, "TOTALS_TITLE", "TOTALS_HEADING")
    paper_list(lay, 56, 200, 604, 696, 2901, select=False)
    lay.text(822, 182, "TOTALS_ORDERS", justify="CENTER")
    lay.button(PANEL_X, PANEL_Y, "MENU_BACK", 6011, keycmd="CANCEL")
    lay.write("CampaignTotals.DSF")


def setup(size):
    choices = [(3011, "SETUP_AWARDS"), (3012, "SETUP_AREA"), (3013, "SETUP_BRIEFING"),
               (3014, "SETUP_COMMANDERS"), (3018, "SETUP_TOTALS"), (3016, "SETUP_MAIN_MENU")]
    notes = [(3211, "SETUP_NOTE_AWARDS"), (3212, "SETUP_NOTE_AREA"), (3213, "SETUP_NOTE_BRIEFING"),
             (3214, "SETUP_NOTE_COMMANDERS"), (3215, "SETUP_NOTE_COMMANDERS_2"), (3216, "SETUP_NOTE_MAIN_MENU"),
             (3217, "SETUP_NOTE_MAIN_MENU_2"), (3218, "SETUP_NOTE_TOTALS"), (3219, "SETUP_NOTE_TOTALS_2")]
    for name, heading in (("SetupMission.DSF", "SETUP_HEADING"), ("SetupAtSea.DSF", "SETUP_AT_SEA_HEADING")):
        lay = Layout(size, """Between patrols: the awards (3011), the patrol area (3012), the briefing
(3013), the top commanders (3014), the totals (3018) and the main menu (3016);
each explained on the paper while the pointer is over it (3211-3219).""")
        lay.dialog("MenuBack")
        panel(lay, "SETUP_TITLE", heading)
        lay.rectangle(70, 198, 590, 500, kit.BRASS_LIGHT)
        lay.rectangle(72, 200, 588, 498, kit.PAPER)
        lay.text(330, 230, "SETUP_PAPER", font="DD14b", color=INK, justify="CENTER")
        for i, (ident, token) in enumerate(notes):
            # The second line of a choice stands under its first.
            second = token.endswith("_2")
            lay.text(96, 300 + (40 if second else 0), token, font="Helvetica12", color=INK, ident=ident)
        lay.text(822, 182, "SETUP_ORDERS", justify="CENTER")
        for i, (ident, token) in enumerate(choices):
            lay.button(PANEL_X, PANEL_Y + PANEL_STEP * i + (16 if ident == 3016 else 0), token, ident,
                       keycmd="CANCEL" if ident == 3016 else None)
        lay.write(name)


def awards(size):
    lay = Layout(size, "The award cabinet: a lamp for each award (501-510) and Back (6011).")
    lay.dialog("MenuBack")
    panel(lay, "CABINET_TITLE", "CABINET_HEADING")
    for i, (_, art, token) in enumerate(AWARDS):
        y = 196 + i * 51
        picture(lay, 64, y, 48, 48, "Medal" + art)
        lay.check(128, y + 10, token, 501 + i)
    lay.text(822, 182, "CABINET_ORDERS", justify="CENTER")
    lay.button(PANEL_X, PANEL_Y, "MENU_BACK", 6011, keycmd="CANCEL")
    lay.write("CamAwards.DSF")

    lay = Layout(size, """The best commanders by tonnage: names (501-510) and tonnage (511-520); the
strings are the built-in commanders, "name,boat,tonnage"; Back (6011).""")
    lay.dialog("MenuBack", strings=["%s,%s,%d" % c for c in COMMANDERS])
    panel(lay, "COMMANDERS_TITLE", "COMMANDERS_HEADING")
    lay.rectangle(70, 198, 590, 640, kit.BRASS_LIGHT)
    lay.rectangle(72, 200, 588, 638, kit.PAPER)
    lay.text(96, 214, "COMMANDERS_NAME", font="DD14b", color=INK)
    lay.text(560, 214, "COMMANDERS_TONNAGE", font="DD14b", color=INK, justify="RIGHT")
    for r in range(10):
        lay.text(96, 256 + 36 * r, " ", font="Helvetica12", color=INK, ident=501 + r, literal=True)
        lay.text(560, 256 + 36 * r, " ", font="Helvetica12", color=INK, justify="RIGHT", ident=511 + r,
                 literal=True)
    lay.text(822, 182, "COMMANDERS_ORDERS", justify="CENTER")
    lay.button(PANEL_X, PANEL_Y, "MENU_BACK", 6011, keycmd="CANCEL")
    lay.write("TopCommanders.DSF")

    for screen, art, token in AWARDS:
        lay = Layout(size, "An award: its picture and name; a click anywhere goes on.")
        lay.dialog("MenuBack")
        lay.text(320, 56, "AWARD_TITLE", color=ENAMEL, justify="CENTER")
        lay.rectangle(40, 150, 620, 716, BRASS)
        lay.rectangle(46, 156, 614, 710, ENAMEL)
        lay.text(330, 190, "AWARD_CITATION", justify="CENTER")
        picture(lay, 210, 250, 240, 240, "Award" + art)
        lay.text(330, 530, token, font="DD14b", color=AMBER, justify="CENTER")
        lay.text(330, 640, "AWARD_CLICK", font="CIC", justify="CENTER")
        lay.text(822, 182, "AWARD_HEADING", justify="CENTER")
        lay.rectangle(0, 0, 1024, 768, "0,0,0,0", ident=6011, clickable="TRUE")
        lay.write(screen + ".DSF")


def select_area(size):
    lay = Layout(size, """The patrol area between patrols: the chart (MAPDISPLAY) with the bases of
the patrol's date and the ships the career sank; zoom in and out and back to
the centre (3001-3003), and back to the set-up (6011).""")
    lay.dialog("MenuBack")
    z = lay.z
    lay.text(320, 56, "SELECT_AREA_TITLE", color=ENAMEL, justify="CENTER")
    for box in ((34, 144, 626, 150), (34, 716, 626, 722), (34, 150, 40, 716), (620, 150, 626, 716)):
        lay.rectangle(*box, BRASS)
    lay.section("CONTROL", Type="CUSTOM", Class="MAPDISPLAY", Location=z.pt(40, 150), Map="Chart",
                Width=z.s(580), Height=z.s(566), WidthExt=1024, HeightExt=1024, ID=8100)
    lay.text(822, 182, "SELECT_AREA_HEADING", justify="CENTER")
    lay.button(672, PANEL_Y, "AREA_ZOOM_IN", 3001, sheet="BtnSmall")
    lay.button(822, PANEL_Y, "AREA_ZOOM_OUT", 3002, sheet="BtnSmall")
    lay.button(PANEL_X, PANEL_Y + PANEL_STEP, "SELECT_AREA_CENTRE", 3003)
    lay.button(PANEL_X, PANEL_Y + 3 * PANEL_STEP, "MENU_BACK", 6011, keycmd="CANCEL")
    lay.write("SelectArea.DSF")


for width in (1024, 800):
    size = Size(width)
    careers(size)
    text_screens(size)
    setup(size)
    awards(size)
    select_area(size)
