#!/usr/bin/env python3
"""Writes the enemy templates of the random patrol into
data/Shell/Scenarios/Random: one file per nation (Br, Am), target (Convoy,
Warship, Subs), size (Sml, Med, Lrg) and, for convoys and warships, escort
(No, Yes) and period (Early, Mid, Late; the Americans have no early period).

A template is written in degrees about its Origin, north up: the front end
turns it to the mission's heading and lays its Origin on the area's point.
The player's boat is group 1 and unit 1 of the mission, so a template's
groups and units start at 2. Run it from the repository root:

    python3 tools/randomtemplates/random_templates.py
"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "data", "Shell", "Scenarios", "Random")

SIZES = {"Sml": 3, "Med": 6, "Lrg": 9}
ESCORTS = {"Sml": 1, "Med": 2, "Lrg": 3}
PERIODS = ["Early", "Mid", "Late"]

MERCHANT_NAMES = {
    "Br": ["Empire Heron", "Clan Moray", "Harborough", "Glen Arden", "Silverdale", "Kentish Maid",
           "Rowanbank", "Thornleigh", "Port Alston", "Empire Curlew", "Langdale", "Marsden Hall"],
    "Am": ["Cape Sable", "Bay Ridge", "Ohio Sun", "Carolina Star", "Hudson Belle", "Mesa Verde",
           "Lake Huron", "Gulf Trader", "Pine Bluff", "Sabine Pass", "Red Oak", "Tidewater"],
}
ESCORT_NAMES = {
    "Br": ["HMS Foxglove", "HMS Campion", "HMS Gorse", "HMS Teasel", "HMS Bryony", "HMS Speedwell"],
    "Am": ["USS Harlan", "USS Merritt", "USS Dorsey", "USS Keating", "USS Lowell", "USS Prentiss"],
}
SUB_NAMES = {
    "Br": ["HMS Stoat", "HMS Marten", "HMS Weasel"],
    "Am": ["USS Pike", "USS Tarpon", "USS Sculpin"],
}
ESCORT_CLASS = {"Br": "FlowerCorvette", "Am": "BuckleyDE"}


def merchant_class(period, i):
    # Tankers ran more often as the war went on.
    every = {"Early": 4, "Mid": 3, "Late": 2}[period]
    return "T2Tanker" if i % every == every - 1 else "TrampSteamer"


def waypoints(lines, speed, distance=0.7):
    for n in range(1, 4):
        lines.append("Order%d.1 = WayPt, 0.0, %.4f" % (n, distance * n))
    lines.append("Order1.2 = Speed, Exact, %.3f" % speed)


def unit(lines, number, group, name, cls, x, z, flag=False, extra=()):
    lines.append("[UNIT%d]" % number)
    lines.append("Name = %s" % name)
    lines.append("Class = %s" % cls)
    lines.append("Group = %d" % group)
    if flag:
        lines.append("Flag = TRUE")
        lines.append("Guide = TRUE")
    lines.append("Location = %.4f, %.4f" % (x, z))
    lines.append("Orientation = 0")
    lines.extend(extra)
    lines.append("")


def header(nation, words, summary):
    return ["; Random patrol template %s: %s." % (words, summary),
            "; Degrees about the Origin, north up (written by",
            "; tools/randomtemplates/random_templates.py).",
            "[TEMPLATE]", "Origin = 0.0, 0.0", ""]


def escorts(lines, nation, count, group, first_unit, radius):
    lines += ["[GROUP%d]" % group, "Name = Escort Group", "Type = SHIPDIVISION", "UnitType = Destroyer",
              "Side = 1"]
    waypoints(lines, 4.167)
    lines.append("")
    spots = [(0.0, radius), (-radius, 0.0), (radius, 0.0), (0.0, -radius)]
    out = []
    for i in range(count):
        x, z = spots[i % len(spots)]
        out.append((first_unit + i, ESCORT_NAMES[nation][i], ESCORT_CLASS[nation], x, z, i == 0))
    return out


def convoy(nation, size, escort, period):
    words = "%sConvoy%s%s%s" % (nation, size, escort, period)
    count = SIZES[size]
    lines = header(nation, words, "%d merchants in columns%s" % (count, ", escorted" if escort == "Yes" else ""))
    lines += ["[GROUP2]", "Name = Convoy", "Type = SHIPCONVOY", "UnitType = Merchant", "Side = 1"]
    waypoints(lines, 3.6)
    lines += ["Order1.3 = Formation, CONVOY_LINE, 800, 0", ""]
    units = []
    columns = 3
    for i in range(count):
        col, row = i % columns, i // columns
        x = (col - 1) * 0.0102
        z = -row * 0.0071
        units.append((2 + i, MERCHANT_NAMES[nation][i], merchant_class(period, i), x, z, i == 0))
    if escort == "Yes":
        units += escorts(lines, nation, ESCORTS[size], 3, 2 + count, 0.03)
    for number, name, cls, x, z, flag in units:
        group = 2 if number < 2 + count else 3
        unit(lines, number, group, name, cls, x, z, flag, ["Throttle = 0.6"])
    return words, lines


def warships(nation, size, escort, period):
    words = "%sWarship%s%s%s" % (nation, size, escort, period)
    count = ESCORTS[size] + 1
    lines = header(nation, words, "a hunting group of %d%s" % (count, " with its screen" if escort == "Yes" else ""))
    lines += ["[GROUP2]", "Name = Hunting Group", "Type = SHIPDIVISION", "UnitType = Destroyer", "Side = 1"]
    waypoints(lines, 6.0, 1.0)
    lines += ["Order1.3 = Formation, LINE_ABREAST, 900, 0", ""]
    units = [(2 + i, ESCORT_NAMES[nation][i], ESCORT_CLASS[nation], (i - (count - 1) / 2.0) * 0.012, 0.0, i == 0)
             for i in range(count)]
    if escort == "Yes":
        screen = escorts(lines, nation, ESCORTS[size], 3, 2 + count, 0.04)
        # The screen's names follow the group's own.
        units += [(n, ESCORT_NAMES[nation][(count + k) % len(ESCORT_NAMES[nation])], c, x, z, f)
                  for k, (n, _, c, x, z, f) in enumerate(screen)]
    for number, name, cls, x, z, flag in units:
        group = 2 if number < 2 + count else 3
        unit(lines, number, group, name, cls, x, z, flag, ["Throttle = 0.8"])
    return words, lines


def subs(nation, size):
    words = "%sSubs%s" % (nation, size)
    count = ESCORTS[size]
    lines = header(nation, words, "%d submarines on patrol" % count)
    lines += ["[GROUP2]", "Name = Patrol Line", "Type = SUBWOLFPACK", "UnitType = Submarine", "Side = 1"]
    waypoints(lines, 3.0, 0.5)
    lines.append("")
    for i in range(count):
        unit(lines, 2 + i, 2, SUB_NAMES[nation][i], "TypeVIIC", (i - (count - 1) / 2.0) * 0.05, 0.02, i == 0,
             ["Throttle = 0.5"])
    return words, lines


def main():
    os.makedirs(OUT, exist_ok=True)
    written = []
    for nation in ("Br", "Am"):
        periods = PERIODS if nation == "Br" else PERIODS[1:]
        for size in SIZES:
            for escort in ("No", "Yes"):
                for period in periods:
                    written.append(convoy(nation, size, escort, period))
                    written.append(warships(nation, size, escort, period))
            written.append(subs(nation, size))
    for words, lines in written:
        with open(os.path.join(OUT, words + ".sdf"), "w", newline="\r\n") as f:
            f.write("\n".join(lines).rstrip() + "\n")
    return len(written)


if __name__ == "__main__":
    main()
