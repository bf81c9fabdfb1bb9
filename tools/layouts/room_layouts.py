#!/usr/bin/env python3
"""Writes the layouts of the boat's quieter rooms at 1024 and 800: the radio
room (Radio.DSF) and the others that follow it.

Every screen is described once in the units of the 1024 x 768 screen; DSF/800
is the same scaled by 0.78125. The element ids are the ones the stations find
their members by; every control a player points at carries a Prompt. The
mission's log strip keeps the bottom 56 pixels. Run it from the repository
root after changing a screen:

    python3 tools/layouts/room_layouts.py

and commit data/Sim/DSF with it.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from torpedo_layouts import Layout, Size, ENAMEL, ENGRAVED, DULL, INK, BRASS, BAKELITE, AMBER  # noqa: E402
from room_art import QUARTERS, RADIO, CAL_W, CAL_H, CAL_CLOSE, INFO_W, INFO_H  # noqa: E402

SVG = os.path.join(os.path.dirname(__file__), "..", "artgen", "svg")

SIZES = [Size(1024, "1024", "Interface"), Size(800, "800", "Interface\\800")]
# The tutorial pop-up comes at the 640 size too.
SIZE_640 = Size(640, "", "Interface\\800")

PAPER = "233,223,197"
RED_INK = "139,26,26"
PANEL_GREY = "54,60,56"
PANEL_DARK = "34,38,36"


def list_box(L, l, t, r, b, ident, prompt, item_height=18, font="Courier", select=True, on_paper=False):
    """A list of typed lines; on_paper: over a sheet the room's picture draws."""
    keys = {"Type": "LISTBOX", "Bounds": L.rect(l, t, r, b), "ID": ident, "Font": font}
    if on_paper:
        keys["Transparent"] = "TRUE"
    else:
        keys["BackgroundColor"] = PAPER
    keys.update({"ItemHeight": L.s(item_height), "TextColor": INK, "Priority": 5})
    if select:
        keys.update({"TextSelectColor": RED_INK, "SelectStyle": "UNDERLINE", "SelectColor": RED_INK})
    keys["Prompt"] = prompt
    L.section("CONTROL", **keys)


def frame(L, l, t, r, b, ident=None, priority=2):
    """A brass-edged plate."""
    L.rectangle(l - 4, t - 4, r + 4, b + 4, BRASS, ident=ident, priority=priority)
    L.rectangle(l, t, r, b, PANEL_DARK, ident=None if ident is None else ident + 100, priority=priority)


def radio_room(z):
    L = Layout(z, """The radio room: the received page (the signal log of the messages and the
selected one's text typed on the message form) and the sent page (the log
of the reports and the report board over the form: automatic weather and
contact reports, each sent now, and the refuel request). Overlays 30, 31,
34, 35, 38 belong to the sent page; 50-52 are the received page's spare
decorations, kept hidden.""")
    L.section("DIALOG", Bounds=L.rect(0, 0, 1024, 768), ImageFolder=z.images)
    L.image(0, 0, 1024, 712, "RadioRoom", priority=1)
    L.text(40, 22, "Radio room", font="DD14b", color=ENGRAVED)
    L.button(600, 14, "Received", 21, "The messages received from headquarters", kind="TEXTRADIO", group=1)
    L.button(780, 14, "Sent", 20, "The reports the boat has sent", kind="TEXTRADIO", group=1)
    list_box(L, *RADIO["log"], 14, "Click a message to read it", on_paper=True)
    list_box(L, *RADIO["pad"], 13, "The text of the message", select=False, on_paper=True)
    # The sent page's report board over the message form.
    bl, bt, br, bb = RADIO["board"]
    L.image(bl, bt, br, bb, "RadioBoard", ident=31, priority=3)
    L.text(bl + 20, bt + 14, "Reports to headquarters", font="DD14b", color=AMBER, ident=30, priority=4)
    L.text(bl + 20, bt + 66, "Weather report", font="DD14b", color=ENGRAVED, ident=34, priority=4)
    L.check(bl + 20, bt + 98, "Every 4 hours", 32, "Send a weather report every four hours", priority=5)
    L.button(bl + 338, bt + 88, "Send now", 33, "Send a weather report now", priority=5)
    L.text(bl + 20, bt + 166, "Contact report", font="DD14b", color=ENGRAVED, ident=35, priority=4)
    L.check(bl + 20, bt + 198, "Every hour", 36, "Report the contacts in sight every hour", priority=5)
    L.button(bl + 338, bt + 188, "Send now", 37, "Report the contacts in sight now", priority=5)
    L.text(bl + 20, bt + 276, "Refuel request", font="DD14b", color=ENGRAVED, ident=38, priority=4)
    L.button(bl + 338, bt + 270, "Request", 39, "Ask headquarters for a supply rendezvous", priority=5)
    for i, ident in enumerate((50, 51, 52)):
        L.rectangle(504 + i * 160, 300, 640 + i * 160, 302, BRASS, ident=ident, priority=2)
    L.write("Radio.DSF")


# ---------------------------------------------------------------- the art

def svg(name, w, h, comment, body):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- %s Written by tools/layouts/room_layouts.py. -->" % comment,
             '<svg xmlns="http://www.w3.org/2000/svg" width="@W@" height="@H@" viewBox="0 0 %d %d">' % (w, h)]
    with open(os.path.join(SVG, name), "w") as f:
        f.write("\n".join(lines + body + ["</svg>", ""]))


def polar(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + math.sin(a) * r, cy - math.cos(a) * r


def ring_ticks(cx, cy, r_out, r_in, degs, width, colour):
    out = []
    for d in degs:
        x1, y1 = polar(cx, cy, r_out, d)
        x2, y2 = polar(cx, cy, r_in, d)
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="@%s@" stroke-width="%s"/>'
                   % (x1, y1, x2, y2, colour, width))
    return out


SONAR_DIAL = 400  # the picture's side; the layout scales it to the dial's bounds


def sonar_art():
    c = SONAR_DIAL / 2
    body = ['<circle cx="%d" cy="%d" r="%d" fill="@brass-shadow@"/>' % (c, c, c),
            '<circle cx="%d" cy="%d" r="%d" fill="@brass@"/>' % (c, c, c - 4),
            '<circle cx="%d" cy="%d" r="%d" fill="@enamel@"/>' % (c, c, c - 14)]
    body += ring_ticks(c, c, c - 16, c - 26, range(0, 360, 5), 1.2, "engraved")
    body += ring_ticks(c, c, c - 16, c - 38, range(0, 360, 30), 3, "engraved")
    for d in range(0, 360, 30):
        x, y = polar(c, c, c - 56, d)
        body.append('<text x="%.1f" y="%.1f" font-family="Allerta" font-size="18" fill="@engraved@" '
                    'text-anchor="middle">%03d</text>' % (x, y + 6, d))
    # the boat from above, bow up, at the centre
    body.append('<path d="M%d,%d C%d,%d %d,%d %d,%d L%d,%d L%d,%d C%d,%d %d,%d %d,%d Z" fill="@steel@" '
                'stroke="@steel-light@"/>' % (c, c - 60, c + 14, c - 30, c + 14, c + 20, c + 8, c + 56,
                                              c - 8, c + 56, c - 8, c + 56, c - 14, c + 20, c - 14, c - 30,
                                              c, c - 60))
    svg("sonar-dial.svg", SONAR_DIAL, SONAR_DIAL,
        "The hydrophone dial: bearings from the bow on black enamel in a brass ring, the boat at its centre.",
        body)
    needle = ['<path d="M%d,%d L%d,%d L%d,%d Z" fill="@lamp-amber@" stroke="@brass-shadow@"/>'
              % (c, 30, c + 9, c - 64, c - 9, c - 64),
              '<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="@lamp-amber@" stroke-width="3"/>'
              % (c, c - 64, c, c + 70),
              '<circle cx="%d" cy="%d" r="10" fill="@brass@" stroke="@brass-shadow@"/>' % (c, c)]
    svg("sonar-needle.svg", SONAR_DIAL, SONAR_DIAL,
        "The hydrophone's listening direction, turned by the station.", needle)
    # The hand wheels: eight frames of a twelfth of a turn each side by side.
    frames = []
    for k in range(8):
        x0 = k * 160
        cx, cy = x0 + 80, 80
        frames.append('<circle cx="%d" cy="%d" r="74" fill="none" stroke="@brass-shadow@" stroke-width="14"/>'
                      % (cx, cy))
        frames.append('<circle cx="%d" cy="%d" r="74" fill="none" stroke="@brass@" stroke-width="9"/>' % (cx, cy))
        for spoke in range(6):
            d = spoke * 60 + k * 7.5
            x1, y1 = polar(cx, cy, 16, d)
            x2, y2 = polar(cx, cy, 70, d)
            frames.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="@brass-shadow@" '
                          'stroke-width="8"/>' % (x1, y1, x2, y2))
            frames.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="@brass@" stroke-width="4"/>'
                          % (x1, y1, x2, y2))
            hx, hy = polar(cx, cy, 74, d + 30)
            frames.append('<circle cx="%.1f" cy="%.1f" r="7" fill="@bakelite-light@" stroke="@bakelite@"/>'
                          % (hx, hy))
        frames.append('<circle cx="%d" cy="%d" r="18" fill="@brass@" stroke="@brass-shadow@" stroke-width="3"/>'
                      % (cx, cy))
    svg("sonar-wheel.svg", 1280, 160, "The hydrophone hand wheel in eight frames of its turn.", frames)


def sonar_room(z):
    L = Layout(z, """The hydrophone station: the bearing dial (17) with the listening needle (10),
the dark cover (13) and the off-duty word (12) while nobody listens, the
operator's switch (11), the two hand wheels (14, 15) turned by dragging in
their area (16) and the list of the contacts heard (20). Texts 0-4 are the
rows of the list by kind (contact, merchant, warship, submarine, torpedo):
the time heard and the bearing in whole degrees.""")
    L.section("DIALOG", Bounds=L.rect(0, 0, 1024, 768), ImageFolder=z.images)
    L.section("STRINGS", String1="%s  Contact    %03d", String2="%s  Merchant   %03d",
              String3="%s  Warship    %03d", String4="%s  Submarine  %03d", String5="%s  Torpedo    %03d")
    L.rectangle(0, 0, 1024, 712, PANEL_GREY, priority=1)
    L.rectangle(0, 0, 1024, 60, PANEL_DARK, priority=1)
    L.rectangle(0, 60, 1024, 63, BRASS, priority=1)
    L.text(40, 22, "Hydrophones", font="DD14b", color=ENGRAVED)
    L.image(60, 110, 540, 590, "SonarDial", ident=17, priority=2, clickable=True,
            prompt="Click a bearing to listen there")
    L.section("DIAL", Image="SonarNeedle", UV="0,0,%d,%d" % (L.s(480), L.s(480)),
              Bounds=L.rect(60, 110, 540, 590), Transparent="TRUE", Priority=3, Color="255,255,255,255",
              ID=10, Prompt="The listening direction")
    L.section("RECTANGLE", Bounds=L.rect(60, 110, 540, 590), Color="6,20,10,170", Priority=4, ID=13)
    L.text(300, 620, "Operator off duty", font="DD14b", color=AMBER, justify="CENTER", ident=12, priority=5)
    L.check(600, 110, "Operator listening", 11, "The operator listens (on) or stands down (off)")
    L.text(600, 160, "Contacts heard", font="DD14b", color=ENGRAVED)
    list_box(L, 600, 186, 984, 400, 20, "The contacts heard: time and bearing from the bow", select=False)
    L.image(600, 440, 780, 620, "SonarWheel", ident=14, uv=(0, 0, 160, 160), priority=3)
    L.image(804, 440, 984, 620, "SonarWheel", ident=15, uv=(0, 0, 160, 160), priority=3)
    L.section("RECTANGLE", Bounds=L.rect(702, 440, 882, 620), Color="0,0,0,0", Priority=6, ID=16,
              Prompt="Drag left or right to turn the hydrophones")
    L.text(792, 640, "Turn: drag the wheels or Left / Right", font="CIC", color=ENGRAVED, justify="CENTER")
    L.write("Sonar.DSF")


# The A-scope: the face at 1024 and the trace on it (CenterX, BaseY, the
# trace's full width, the pixels of the whole range scale, the lines drawn).
SCOPE = (150, 300, 450, 640)
TRACE = dict(CenterX=300, BaseY=610, SignalWidth=200, SignalHeight=250, MaxHeight=256)


def radar_art():
    l, t, r, b = SCOPE
    w, h = r - l, b - t
    cx = TRACE["CenterX"] - l
    base = TRACE["BaseY"] - t
    body = ['<rect x="0" y="0" width="%d" height="%d" rx="16" fill="@brass-shadow@"/>' % (w, h),
            '<rect x="5" y="5" width="%d" height="%d" rx="12" fill="@brass@"/>' % (w - 10, h - 10),
            '<rect x="16" y="16" width="%d" height="%d" rx="8" fill="@phosphor-bg@"/>' % (w - 32, h - 32),
            '<line x1="%d" y1="24" x2="%d" y2="%d" stroke="@lamp-green@" stroke-width="1"/>' % (cx, cx, base)]
    # range marks: tenths of the scale along the trace (the trace grows with
    # the square root of the range, so the marks close up toward the top)
    for k in range(1, 11):
        y = base - math.sqrt(k / 10.0) * TRACE["SignalHeight"]
        half = 18 if k % 5 == 0 else 9
        body.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="@lamp-green@" stroke-width="1"/>'
                    % (cx - half - 30, y, cx - 30, y))
    body.append('<line x1="24" y1="%d" x2="%d" y2="%d" stroke="@lamp-green@" stroke-width="1"/>'
                % (base, w - 24, base))
    room = ['<rect x="0" y="0" width="1024" height="712" fill="@steel-shadow@"/>',
            '<rect x="0" y="0" width="1024" height="60" fill="@enamel@"/>',
            '<rect x="0" y="60" width="1024" height="3" fill="@brass@"/>',
            '<rect x="%d" y="%d" width="%d" height="%d" rx="20" fill="@hull@"/>' % (l - 30, t - 30, w + 60, h + 70),
            '<g transform="translate(%d,%d)">' % (l, t)] + body + ['</g>']
    svg("radar-room.svg", 1024, 712, "The radar room: the set's cabinet with the A-scope's phosphor face and its "
        "range marks.", room)


def radar_room(z):
    L = Layout(z, """The radar station: the A-scope (its trace drawn by the station from [SCALE]),
power (10), range scale (11: on 15000 m, off 4500 m), antenna mode (12: on
manual), the nearest echo's range (13, metres), the antenna bearing (14,
degrees) and the antenna dial (15, tenths of a degree).""")
    L.section("DIALOG", Bounds=L.rect(0, 0, 1024, 768), ImageFolder=z.images)
    L.section("SCALE", **{k: L.s(v) for k, v in TRACE.items() if k != "MaxHeight"},
              MaxHeight=min(256, L.s(TRACE["MaxHeight"])))
    L.image(0, 0, 1024, 712, "RadarRoom", priority=1)
    L.text(40, 22, "Radar", font="DD14b", color=ENGRAVED)
    L.text(300, 660, "Range", font="CIC", color=ENGRAVED, justify="CENTER")
    L.check(560, 120, "Power", 10, "Radar power (surfaced only)")
    L.check(560, 170, "15 km scale", 11, "Range scale: 15000 m (on) or 4500 m (off)")
    L.check(560, 220, "Manual antenna", 12, "The antenna sweeps (off) or follows the dial (on)")
    digit = (12, 18, 198) if z.width == 1024 else (10, 15, 165)
    for ident, x, digits, label in ((13, 560, 5, "Range (m)"), (14, 800, 3, "Bearing")):
        L.section("CONTROL", Type="DIGITREADOUT", ID=ident, DigitCnt=digits, Scale=1, Background="LogDigits",
                  Bounds=L.rect(x, 300, x + 6 + digits * 12, 322), Width=digit[0], Height=digit[1],
                  DigitUV="0,0,%d,%d" % (digit[0], digit[2]), Priority=4,
                  Prompt="The nearest echo's range" if ident == 13 else "The antenna's bearing from the bow")
        L.text(x, 276, label, font="CIC", color=ENGRAVED)
    cx, cy, r = 780, 500, 110
    L.image(cx - r, cy - r, cx + r, cy + r, "SonarDial", priority=2)
    L.section("CONTROL", Type="KNOB", Image="SonarNeedle", ImageUV="0,0,%d,%d" % (L.s(480), L.s(480)),
              Transparent="TRUE", Rotate="TRUE", Wrap="TRUE",
              Bounds=L.rect(cx - r, cy - r, cx + r, cy + r), Min=0, Max=3599, Step=10, Priority=3, ID=15,
              Prompt="Drag to turn the antenna (manual antenna)")
    L.write("Radar.DSF")


def help_room(z):
    L = Layout(z, """The help screen: the key commands (control 3, two columns from KeyCmd.txt)
on a sheet over the orbiting view of the boat, which stands still.""")
    L.section("DIALOG", Bounds=L.rect(0, 0, 1024, 768), ImageFolder=z.images)
    L.section("VIEWPORT", Bounds=L.rect(0, 0, 1024, 712))
    L.rectangle(36, 36, 644, 684, BRASS, priority=1)
    L.rectangle(40, 40, 640, 680, PANEL_DARK, priority=1)
    L.text(60, 54, "Key commands", font="DD14b", color=AMBER)
    # More keys than the sheet holds: the list scrolls with the kit's steel
    # strip (track, thumb and arrow keys, one 16-pixel cell wide) and the
    # wheel.
    c = 16
    L.section("CONTROL", Type="LISTBOX", Bounds=L.rect(56, 84, 624, 668), ID=3, Font="Helvetica12",
              BackgroundColor=PAPER, ItemHeight=L.s(18), TextColor=INK, Priority=5,
              Image="ResultsScroll", Scroll="0,0,%d,%d" % (c, 4 * c), Thumb="%d,0,%d,%d" % (c, 2 * c, c),
              ThumbWidth=c, ThumbHeight=c,
              ScrollBounds="%d,%d,%d,%d" % (L.s(624) - c, L.s(84), L.s(624), L.s(668)),
              UpUp="%d,0,%d,%d" % (2 * c, 3 * c, c), UpDown="%d,%d,%d,%d" % (2 * c, c, 3 * c, 2 * c),
              DownUp="%d,0,%d,%d" % (3 * c, 4 * c, c), DownDown="%d,%d,%d,%d" % (3 * c, c, 4 * c, 2 * c),
              ButtonWidth=c, ButtonHeight=c, Col1Width=L.s(170), Col2Width=L.s(380),
              Prompt="The keys of the mission: the wheel or the strip's arrows scroll them")
    L.text(660, 54, "The mission stands still while this list is shown", font="CIC", color=ENGRAVED)
    L.write("Help.DSF")


# The log book: the page's lines are 14 pixels apart at every size (the
# marker moves by that much a line); 22 lines at 1024, 27 at 800.
LOG_TOP = 112
LOG_PITCH = 14


def log_art():
    body = ['<rect x="0" y="0" width="1024" height="712" fill="@bakelite@"/>',
            '<rect x="40" y="40" width="944" height="640" rx="6" fill="@brass-shadow@"/>',
            '<rect x="48" y="46" width="460" height="628" fill="@paper@"/>',
            '<rect x="516" y="46" width="460" height="628" fill="@paper@"/>',
            '<rect x="506" y="46" width="12" height="628" fill="@paper-shadow@"/>']
    for y in range(LOG_TOP + 13, 660, LOG_PITCH):
        body.append('<line x1="64" y1="%d" x2="960" y2="%d" stroke="@paper-shadow@" stroke-width="1"/>' % (y, y))
    body.append('<line x1="96" y1="60" x2="96" y2="660" stroke="@red-ink@" stroke-width="1"/>')
    svg("log-page.svg", 1024, 712, "The ship's log book open on the desk, ruled for the log's lines.", body)


def log_room(z):
    L = Layout(z, """The ship's log: the log's lines on the book (401 + k), their click areas
(301 + k), the marker (5) moved 14 pixels a line, the page buttons (3, 4),
the note's edit box (6) with add (7) and delete (8), and the way to the
captain's quarters (1).""")
    L.section("DIALOG", Bounds=L.rect(0, 0, 1024, 768), ImageFolder=z.images)
    L.image(0, 0, 1024, 712, "LogPage", priority=1)
    lines = 22 if z.width == 1024 else 27
    left, right = L.s(100), L.s(950)
    top = L.s(LOG_TOP) if z.width == 1024 else L.s(LOG_TOP) - 20
    for k in range(lines):
        y = top + LOG_PITCH * k
        L.section("RECTANGLE", Bounds="%d,%d,%d,%d" % (left, y, right, y + LOG_PITCH), Color="0,0,0,0",
                  Priority=2, ID=301 + k)
        L.section("TEXT", Location="%d,%d" % (left + 6, y), Font="Courier", Text=" ", Color=INK, Priority=4,
                  ID=401 + k)
    L.section("RECTANGLE", Bounds="%d,%d,%d,%d" % (left - 8, top + 3, left - 2, top + 11), Color=RED_INK,
              Priority=5, ID=5)
    note_y = top + LOG_PITCH * lines + 8
    L.section("CONTROL", Type="EDITBOX", Bounds="%d,%d,%d,%d" % (left, note_y, L.s(700), note_y + 18),
              Font="Courier", Color=INK, BGColor="201,188,152", MaxLength=252, Priority=6, ID=6,
              Prompt="Write a note; Enter puts it into the log at the marker")
    L.button(730, note_y / z.k - 8, "Add note", 7, "Put the note into the log at the marker")
    L.button(60, 684, "< Page", 3, "The previous page (Page Up)")
    L.button(230, 684, "Page >", 4, "The next page (Page Down)")
    L.button(840, 684, "Delete", 8, "Delete the note at the marker (only notes can go)")
    L.rectangle(420, 686, 700, 710, PANEL_DARK, ident=1, priority=3)
    L.text(560, 692, "To the captain's quarters", font="CIC", color=ENGRAVED, justify="CENTER", priority=4)
    L.write("Log.DSF")


def tutorial_art():
    body = ['<rect x="3" y="3" width="250" height="250" fill="none" stroke="@lamp-amber@" stroke-width="6"/>',
            '<rect x="9" y="9" width="238" height="238" fill="none" stroke="@brass-shadow@" stroke-width="2"/>']
    svg("tutorial-hilite.svg", 256, 256, "The tutorial's highlight frame round a part of the screen.", body)
    # The page's slip is stretched to whatever box a page gives, so its edge
    # is a thin brass rule that stays thin, and the text may come close to it.
    slip = ['<rect x="0" y="0" width="512" height="256" fill="@brass-shadow@"/>',
            '<rect x="2" y="2" width="508" height="252" fill="@brass@"/>',
            '<rect x="4" y="4" width="504" height="248" fill="@paper@"/>',
            '<rect x="4" y="4" width="504" height="3" fill="@paper-shadow@"/>',
            '<rect x="4" y="4" width="3" height="248" fill="@paper-shadow@"/>',
            '<rect x="8" y="238" width="496" height="1" fill="@paper-shadow@"/>']
    svg("tutorial-slip.svg", 512, 256, "The tutorial page's paper slip in its thin brass edge.", slip)


def tutorial(z):
    L = Layout(z, """The tutorial pop-up: the page's text (901) on its slip (902), the
highlight frame (903, hidden until a page places it) and Continue (904).
A page's tags move them to screen positions, so the overlays are global;
the pop-up floats over the stations.""")
    x, y, w, h = 312, 548, 400, 156
    L.section("DIALOG", Bounds=L.rect(x, y, x + w, y + h), ImageFolder=z.images)
    # Floating: the page stays over every station the captain opens while
    # it is up.
    L.section("WINDOW", Bounds=L.rect(x, y, x + w, y + h), OverlaysAreGlobal="TRUE", Floating="TRUE",
              Background="NONE")
    L.image(x, y, x + w, y + h, "TutorialSlip", ident=902, priority=20)
    L.section("CONTROL", Type="LISTBOX", Bounds=L.rect(x + 4, y + 4, x + w - 14, y + h - 40), ID=901,
              Font="Helvetica12", TextColor=INK, ItemHeight=L.s(16), Transparent="TRUE", Priority=21,
              Margins="TRUE")
    L.section("IMAGE", Image="TutorialHilite", Bounds=L.rect(0, 0, 256, 256), Transparent="TRUE",
              Clickable="FALSE", Priority=22, ID=903, Hidden="TRUE")
    keys = {"Type": "TEXTBUTTON", "Image": "BtnLamp", "Transparent": "TRUE"}
    from torpedo_layouts import states_uv
    keys.update(states_uv(z.lamp))
    keys.update({"Location": L.pt(x + w / 2 - 16, y + h - 36), "Font": "DD14b", "Justify": "LEFT",
                 "TextLocation": "%d,%d" % (L.s(34), L.s(5)), "TextDownLocation": "0,0", "Text": "Continue",
                 "TextColorUp": INK + ",255", "TextColorDown": INK + ",255", "TextColorHilite": RED_INK + ",255",
                 "TextColorDisable": DULL + ",255", "Priority": 23, "ID": 904,
                 "Prompt": "On to the next step of the training"})
    L.section("CONTROL", **keys)
    L.write("Tutorial.DSF")


# The captain's quarters: where the open calendar's sheet hangs (its day
# grid 14, 46 from its corner, 325 x 294, seven columns and six rows, keeps
# its pixels at every size).
CALENDAR_AT = (336, 130)
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
          "November", "December"]
WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]


def quarters(z):
    L = Layout(z, """The captain's quarters: the war diary on the desk (10) leads to the ship's
log, the wall calendar (11) opens the calendar (120; its brass stud 12 or a
click on it closes it) with its title (121), weekdays (130-136) and for
row r, column c the day (140 + 10 r + c), the mark of a day gone (340 +
...) and the moon (440 + ...); the red night light (112). Texts 0-11 are
the month names.""")
    L.section("DIALOG", Bounds=L.rect(0, 0, 1024, 768), ImageFolder=z.images)
    L.section("STRINGS", **{"String%d" % (i + 1): m for i, m in enumerate(MONTHS)})
    L.image(0, 0, 1024, 712, "CaptRoom", priority=1)
    L.section("RECTANGLE", Bounds=L.rect(*QUARTERS["logbook"]), Color="0,0,0,0", Priority=2, ID=10,
              Prompt="The war diary: to the ship's log")
    L.section("RECTANGLE", Bounds=L.rect(*QUARTERS["calendar"]), Color="0,0,0,0", Priority=2, ID=11,
              Prompt="Open the calendar")
    x, y = CALENDAR_AT
    # The calendar keeps its pixels at every size: its grid is fixed.
    sx, sy = L.s(x), L.s(y)
    L.section("IMAGE", Image="CaptCalendar", Bounds="%d,%d,%d,%d" % (sx, sy, sx + CAL_W, sy + CAL_H),
              Transparent="TRUE", Clickable="TRUE", Priority=10, ID=120, Prompt="Click to close the calendar")
    L.section("TEXT", Location="%d,%d" % (sx + (CAL_W - 6) // 2, sy + 6), Font="DD14b", Text=" ", Color=PAPER,
              Justify="CENTER", Priority=11, ID=121)
    for d in range(7):
        L.section("TEXT", Location="%d,%d" % (sx + 14 + int(d * 325 / 7) + 23, sy + 27), Font="CIC",
                  Text=WEEKDAYS[d][:3], Color=PAPER, Justify="CENTER", Priority=11, ID=130 + d)
    for r in range(6):
        for c in range(7):
            cx = sx + 14 + int(c * 325 / 7)
            cy = sy + 46 + r * 49
            # Sundays in red, as a calendar prints them.
            L.section("TEXT", Location="%d,%d" % (cx + 4, cy + 3), Font="DD14b", Text=" ",
                      Color=RED_INK if c == 0 else INK, Priority=12, ID=140 + 10 * r + c)
            L.section("IMAGE", Image="CaptCross", Bounds="%d,%d,%d,%d" % (cx + 20, cy + 2, cx + 44, cy + 26),
                      Transparent="TRUE", Clickable="FALSE", Priority=13, ID=340 + 10 * r + c)
            L.section("IMAGE", Image="CaptMoon", ImageUV="52,0,70,18",
                      Bounds="%d,%d,%d,%d" % (cx + 24, cy + 28, cx + 42, cy + 46), Transparent="TRUE",
                      Clickable="FALSE", Priority=13, ID=440 + 10 * r + c)
    L.section("TEXT", Location="%d,%d" % (sx + CAL_CLOSE[0], sy + CAL_CLOSE[1] - 7), Font="CIC", Text="X",
              Color="21,21,21", Justify="CENTER", Priority=12, ID=12, Prompt="Close the calendar")
    L.section("RECTANGLE", Bounds=L.rect(0, 0, 1024, 712), Color="178,34,34,64", Priority=30, ID=112,
              Hidden="TRUE")
    L.write("CaptQuarters.DSF")


def capt_info(z):
    L = Layout(z, """The captain info pop-up over a calendar day: six lines (502-507) and the
moon (508) on its card. Texts 0-11 months, 12-18 weekdays, then sunrise
format and no sunrise, sunset, moonrise, moonset (formats take hours and
minutes).""")
    L.section("DIALOG", Bounds="0,0,%d,%d" % (INFO_W, INFO_H), ImageFolder=z.images)
    L.section("WINDOW", Bounds="0,0,%d,%d" % (INFO_W, INFO_H), Background="NONE")
    strings = MONTHS + WEEKDAYS + ["Sunrise %02d:%02d", "No sunrise", "Sunset %02d:%02d", "No sunset",
                                   "Moonrise %02d:%02d", "No moonrise", "Moonset %02d:%02d", "No moonset"]
    L.section("STRINGS", **{"String%d" % (i + 1): t for i, t in enumerate(strings)})
    L.section("IMAGE", Image="CaptInfo", Bounds="0,0,%d,%d" % (INFO_W, INFO_H), Transparent="TRUE",
              Clickable="FALSE", Priority=1)
    for i in range(6):
        L.section("TEXT", Location="8,%d" % (4 + 15 * i), Font="Helvetica12", Text=" ",
                  Color=RED_INK if i == 0 else INK, Priority=3, ID=502 + i)
    L.section("IMAGE", Image="CaptMoon", ImageUV="52,0,70,18", Bounds="98,96,130,128", Transparent="TRUE",
              Clickable="FALSE", Priority=3, ID=508)
    L.write("CaptInfo.DSF")


if __name__ == "__main__":
    sonar_art()
    tutorial_art()
    tutorial(SIZE_640)
    log_art()
    radar_art()
    for z in SIZES:
        radio_room(z)
        sonar_room(z)
        radar_room(z)
        help_room(z)
        log_room(z)
        tutorial(z)
        quarters(z)
        capt_info(z)
