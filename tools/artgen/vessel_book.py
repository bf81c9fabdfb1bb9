#!/usr/bin/env python3
"""Writes the pages of the vessel identification book as one SVG sheet.

Each page shows a ship class of the bundled missions as a recognition manual
does: the side and plan silhouettes, traced from the generated models
(modelgen --outline), with the class's figures. Run it from the repository
root with the built model generator after a model or a figure changed:

    python3 tools/artgen/vessel_book.py build/tools/modelgen/modelgen

and commit tools/artgen/svg/vessel-pages.svg with it. The sheet holds the
pages in two columns of PAGE_W x PAGE_H; VesselID.DSF cuts them out in this
order.
"""
import os
import re
import subprocess
import sys

SVG = os.path.join(os.path.dirname(__file__), "svg")
UNITS = os.path.join(os.path.dirname(__file__), "..", "..", "data", "Sim", "Units")

PAGE_W, PAGE_H = 880, 600
COLUMNS = 2
CELL = 0.25  # metres a silhouette cell

# The classes of the bundled missions: name, model, unit file, how the
# tonnage is given, what the class is.
CLASSES = [
    ("Tramp steamer", "TrampSteamer", "TrampSteamer.UDF", "7,000 GRT", "Merchant, \"Empire\" standard type"),
    ("T2 tanker", "T2Tanker", "T2Tanker.UDF", "10,400 GRT", "Merchant, T2-SE-A1 standard tanker"),
    ("Destroyer escort", "DestroyerEscort", "BuckleyDE.UDF", None, "Escort, Buckley class"),
    ("Corvette", "FlowerCorvette", "FlowerCorvette.UDF", None, "Escort, Flower class (modified)"),
    ("U-boat Type VIIC", "TypeVIIC", "TypeVIIC.UDF", None, "Submarine, ocean-going"),
]


def outline(modelgen, model):
    text = subprocess.run([modelgen, "--outline", model, str(CELL)], check=True, capture_output=True,
                          text=True).stdout.splitlines()
    views = {}
    i = 0
    while i < len(text):
        name, columns, rows, u0, v1 = text[i].split()
        columns, rows = int(columns), int(rows)
        views[name] = (columns, rows, float(u0), float(v1), text[i + 1:i + 1 + rows])
        i += 1 + rows
    return views


def unit_figures(unit):
    with open(os.path.join(UNITS, unit)) as f:
        body = f.read()

    def key(name):
        m = re.search(r"^%s\s*=\s*([0-9.]+)" % name, body, re.M)
        return float(m.group(1)) if m else None

    return key("Displacement"), key("Speed"), key("SubSpeed")


def runs(grid):
    """The filled cells as runs (row, first column, length)."""
    for r, row in enumerate(grid):
        c = 0
        while c < len(row):
            if row[c] == "#":
                start = c
                while c < len(row) and row[c] == "#":
                    c += 1
                yield r, start, c - start
            else:
                c += 1


def silhouette(out, view, x, y, scale, flip_rows=False):
    columns, rows, u0, v1, grid = view
    # The bow (largest z) to the right: column 0 is the stern.
    parts = []
    for r, c, n in runs(grid):
        parts.append("M%.2f,%.2fh%.2fv%.2fh%.2fz" % (x + c * scale, y + r * scale, n * scale, scale, -n * scale))
    out.append('    <path fill="@ink@" d="%s"/>' % "".join(parts))


def page(out, index, name, model, unit, tonnage, kind, modelgen):
    views = outline(modelgen, model)
    side, plan = views["side"], views["plan"]
    displacement, speed, sub_speed = unit_figures(unit)
    length = side[0] * CELL
    beam = plan[1] * CELL
    mast = side[3]
    draught = -(side[3] - side[1] * CELL)
    ox = (index % COLUMNS) * PAGE_W
    oy = (index // COLUMNS) * PAGE_H
    out.append('  <g transform="translate(%d,%d)">' % (ox, oy))
    out.append('    <rect x="0" y="0" width="%d" height="%d" fill="@paper@"/>' % (PAGE_W, PAGE_H))
    out.append('    <rect x="6" y="6" width="%d" height="%d" fill="none" stroke="@paper-shadow@" '
               'stroke-width="2"/>' % (PAGE_W - 12, PAGE_H - 12))
    out.append('    <text x="40" y="62" font-family="Allerta" font-size="34" fill="@ink@">%s</text>' % name)
    out.append('    <text x="40" y="92" font-family="Courier Prime" font-size="18" fill="@red-ink@">%s</text>'
               % kind)
    # Both silhouettes at one scale, the longest hull filling the width.
    scale = min((PAGE_W - 80) / side[0], 6.0 / CELL * 0.25 * 4)
    scale = min(scale, 190.0 / side[1])
    sx = (PAGE_W - side[0] * scale) / 2
    silhouette(out, side, sx, 120, scale)
    # The waterline under the side view.
    wl = 120 + side[3] / CELL * scale
    out.append('    <line x1="30" y1="%.1f" x2="%d" y2="%.1f" stroke="@red-ink@" stroke-width="1.5" '
               'stroke-dasharray="8,5"/>' % (wl, PAGE_W - 30, wl))
    py = 120 + side[1] * scale + 24
    silhouette(out, plan, sx, py, scale)
    fy = py + plan[1] * scale + 44
    rows = [
        ("Tonnage", tonnage if tonnage else "%s tons" % format(int(displacement or 0), ",")),
        ("Length", "%.1f m" % length),
        ("Beam", "%.1f m" % beam),
        ("Draught", "%.1f m" % draught),
        ("Speed", ("%g kn" % speed) + ((", %g kn submerged" % sub_speed) if sub_speed else "")),
        ("Mast height", "%.1f m" % mast),
    ]
    for i, (label, value) in enumerate(rows):
        x = 40 + (i % 2) * 420
        y = fy + (i // 2) * 30
        out.append('    <text x="%d" y="%.1f" font-family="Courier Prime" font-size="19" fill="@ink@">'
                   '<tspan font-weight="bold">%s</tspan>  %s</text>' % (x, y, label, value))
    out.append('    <text x="%d" y="%d" font-family="Courier Prime" font-size="15" fill="@ink@" '
               'text-anchor="end">%d / %d</text>' % (PAGE_W - 40, PAGE_H - 24, index + 1, len(CLASSES)))
    out.append("  </g>")


def main():
    modelgen = sys.argv[1] if len(sys.argv) > 1 else "build/tools/modelgen/modelgen"
    rows = (len(CLASSES) + COLUMNS - 1) // COLUMNS
    w, h = PAGE_W * COLUMNS, PAGE_H * rows
    out = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<!-- The pages of the vessel identification book, %d x %d each, in two columns:\n"
        "     the silhouettes are traced from the generated models.\n"
        "     Written by tools/artgen/vessel_book.py. -->" % (PAGE_W, PAGE_H),
        '<svg xmlns="http://www.w3.org/2000/svg" width="@W@" height="@H@" viewBox="0 0 %d %d">' % (w, h),
        '  <rect x="0" y="0" width="%d" height="%d" fill="@paper@"/>' % (w, h),
    ]
    for i, c in enumerate(CLASSES):
        page(out, i, *c, modelgen)
    out.append("</svg>")
    with open(os.path.join(SVG, "vessel-pages.svg"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
