#!/usr/bin/env python3
"""Writes what the random patrol's missions name that the sim's data would
otherwise lack: the unit files of the boats it offers (data/Sim/Units/
<model>.UDF), from the Type VIIC's (until each type has a file of its own
figures, the boat goes to sea as a Type VIIC under its own class name, with
the Type VIIC's model), and the doctrines of its sides (data/Sim/AI/British,
American and German.DAI), from the escorts' and the U-boats'. Run it from
the repository root:

    python3 tools/randomtemplates/random_patrol_units.py
"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
UNITS = os.path.join(ROOT, "data", "Sim", "Units")

BOATS = {
    "NSSUBoat2A": "Type IIA", "NSSUBoat2B": "Type IIB", "NSSUBoat2C": "Type IIC", "NSSUBoat2D": "Type IID",
    "NSSUBoat7B": "Type VIIB", "NSSUBoat7C": "Type VIIC", "NSSUBoat7C41": "Type VIIC/41",
    "NSSUBoat9A": "Type IXA", "ZIDUboat9B": "Type IXB", "NSSUBoat9C": "Type IXC", "NSSUBoat9C40": "Type IXC/40",
    "NSSUBoat9D2": "Type IXD2", "NSSUBoat21": "Type XXI",
}


def main():
    with open(os.path.join(UNITS, "TypeVIIC.UDF"), newline="") as f:
        source = f.read()
    body = source[source.index("[UNIT]"):]
    for model, name in BOATS.items():
        text = ("; The %s of the random patrol (written by\n"
                "; tools/randomtemplates/random_patrol_units.py"
                " from TypeVIIC.UDF): until the type has its own\n"
                "; figures it sails with"
                " the Type VIIC's.\n\n" % name)
        text += body.replace("Class = Type VIIC\n", "Class = %s\n" % name, 1)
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
