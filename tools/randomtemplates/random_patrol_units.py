#!/usr/bin/env python3
"""Writes what the random patrol's missions name that the sim's data would
otherwise lack: the unit files of the boats it offers (data/Sim/Units/
<model>.UDF), each from the nearest type the sim has figures for: the
Type II boats from the Type IIB's, the Type IX boats from the Type IXC's,
the Type VIIB from its own, the rest from the Type VIIC's. Until each type
has a file of its own figures, the boat goes to sea as that type under its
own class name, with its model),
and the doctrines of its sides (data/Sim/AI/British,
American and German.DAI), from the escorts' and the U-boats'. Run it from
the repository root:

    python3 tools/randomtemplates/random_patrol_units.py
"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
UNITS = os.path.join(ROOT, "data", "Sim", "Units")

# Each boat's class name and the unit file its figures come from.
BOATS = {
    "NSSUBoat2A": ("Type IIA", "TypeIIB"), "NSSUBoat2B": ("Type IIB", "TypeIIB"),
    "NSSUBoat2C": ("Type IIC", "TypeIIB"), "NSSUBoat2D": ("Type IID", "TypeIIB"),
    "NSSUBoat7B": ("Type VIIB", "TypeVIIB"), "NSSUBoat7C": ("Type VIIC", "TypeVIIC"),
    "NSSUBoat7C41": ("Type VIIC/41", "TypeVIIC"),
    "NSSUBoat9A": ("Type IXA", "TypeIXC"), "ZIDUboat9B": ("Type IXB", "TypeIXC"),
    "NSSUBoat9C": ("Type IXC", "TypeIXC"), "NSSUBoat9C40": ("Type IXC/40", "TypeIXC"),
    "NSSUBoat9D2": ("Type IXD2", "TypeIXC"), "NSSUBoat21": ("Type XXI", "TypeVIIC"),
}


def main():
    for model, (name, source_file) in BOATS.items():
        with open(os.path.join(UNITS, source_file + ".UDF"), newline="") as f:
            source = f.read()
        body = source[source.index("[UNIT]"):]
        source_class = body[body.index("\nClass = ") + 1:].split("\n", 1)[0]
        source_name = source_class[len("Class = "):]
        if source_name == name:
            text = ("; The %s of the random patrol (written by\n"
                    "; tools/randomtemplates/random_patrol_units.py"
                    " from %s.UDF).\n\n" % (name, source_file))
        else:
            text = ("; The %s of the random patrol (written by\n"
                    "; tools/randomtemplates/random_patrol_units.py"
                    " from %s.UDF): until the type has its own\n"
                    "; figures it sails with"
                    " the %s's.\n\n" % (name, source_file, source_name))
        text += body.replace(source_class + "\n", "Class = %s\n" % name, 1)
        with open(os.path.join(UNITS, model + ".UDF"), "w", newline="") as f:
            f.write(text)


DOCTRINES = {"British": ("AlliedEscorts", "British escorts and merchants"),
             "American": ("AlliedEscorts", "American escorts and merchants"),
             "German": ("GermanUBoats", "the German side")}


def doctrines():
    ai = os.path.join(ROOT, "data", "Sim", "AI")
    for name, (source, who) in DOCTRINES.items():
        with open(os.path.join(ai, source + ".DAI"), newline="") as f:
            body = f.read()
        text = ("; Doctrine of %s in a random patrol (written by\n"
                "; tools/randomtemplates/random_patrol_units.py from %s.DAI).\n" % (who, source))
        with open(os.path.join(ai, name + ".DAI"), "w", newline="") as f:
            f.write(text + body)


if __name__ == "__main__":
    main()
    doctrines()
