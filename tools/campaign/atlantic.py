#!/usr/bin/env python3
"""Writes the bundled Atlantic campaign: the campaign file, its seven patrol
templates, the escort group templates, the block texts and the briefings.

Run from the repository root; the files it writes are committed. Positions
are longitude, latitude in degrees (west negative), as in every scenario.
"""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")
CAMPAIGN = os.path.join(ROOT, "Shell", "CampaignFiles")
TEXT = os.path.join(ROOT, "Text")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\r\n") as f:
        f.write(text)


# ---- the campaign file ------------------------------------------------------

BLOCKS = [
    # (dates, boat family, command id, text)
    (["19400915", "19401020"], "VIIB", 1, "Block1"),
    (["19410520", "19411105", "19420615"], "VIIC", 2, "Block2"),
    (["19430310", "19431015"], "IXC", 3, "Block3"),
]

# name, English title, German title, date, time, place, fixed in its place,
# at sea, minimum score, air cover
PATROLS = [
    ("AtlRockall", "Convoy west of Rockall", "Geleitzug westlich Rockall", "19400915", "2100",
     (-15.5, 57.0), True, False, 100, False),
    ("AtlNorthChannel", "The North Channel approaches", "Vor dem Nordkanal", "19401020", "0300",
     (-11.0, 56.0), False, True, 100, False),
    ("AtlGreenland", "South of Greenland", "Suedlich Groenland", "19410520", "1600",
     (-40.0, 57.5), False, False, 100, False),
    ("AtlGibraltar", "A Gibraltar convoy", "Ein Gibraltar-Geleitzug", "19411105", "0600",
     (-17.0, 44.0), True, False, 120, False),
    ("AtlHatteras", "Off Cape Hatteras", "Vor Kap Hatteras", "19420615", "2200",
     (-74.5, 35.2), False, True, 100, False),
    ("AtlAzores", "Tankers west of the Azores", "Tanker westlich der Azoren", "19430310", "1100",
     (-35.0, 38.5), False, False, 100, True),
    ("AtlBiscayHome", "Through the Bay of Biscay", "Durch die Biskaya", "19431015", "0800",
     (-12.0, 46.0), True, False, 100, True),
]


def campaign_file():
    out = ["; The Atlantic: three periods of the war, a boat class for each.", ""]
    first = 1
    for n, (dates, family, command, text) in enumerate(BLOCKS, 1):
        out += [f"[BLOCK{n}]", f"ScenarioCnt = {len(dates)}", f"ScenarioFirst = {first}"]
        out += [f"Date{k} = {d}" for k, d in enumerate(dates, 1)]
        out += ["ClassChoices = 1", f"ShipClass1 = {family}", f"CommandID = {command}", f"Text = {text}", ""]
        first += len(dates)
    for n, p in enumerate(PATROLS, 1):
        name, title, _, _, _, _, fixed, at_sea, min_score, _ = p
        out += [f"[SCENARIO{n}]", f"Scenario = {name}", f"Title = {title}"]
        if fixed:
            out.append("NonRandom = TRUE")
        if at_sea:
            out.append("AtSea = TRUE")
        out += [f"MinScore = {min_score}", ""]
    write(os.path.join(CAMPAIGN, "atlantic.cam"), "\n".join(out))


# ---- the patrol templates ---------------------------------------------------

MERCHANTS = [("Empire Tamar", "TrampSteamer"), ("Harlesden", "TrampSteamer"), ("Cedar Mills", "T2Tanker"),
             ("Lynton Grange", "TrampSteamer"), ("Bayou Crest", "T2Tanker"), ("Kingsbury Hill", "TrampSteamer")]


def patrol(p, boat_class, boat_name):
    name, title, title_de, date, time, (lon, lat), _, at_sea, _, air = p
    d = 0.0102  # 800 m of longitude between the columns
    e = 0.0071  # 800 m of latitude between the ships of a column
    lines = [
        f"; {title}: a homeward convoy of six ships in two columns steams north",
        "; at 7.5 knots; its escort comes from one of three group templates, a",
        "; second corvette or a straggler (one of the two), and, in 1943, a",
        "; Liberator by chance.",
        "",
        "[SCENARIO]",
        f"TitleEnglish = {title}",
        f"TitleGerman = {title_de}",
        f"Origin = {lon:.4f}, {lat:.4f}",
        f"Date = {date}",
        f"Time = {time}",
        "Weather = Atlantic Swell",
        "",
        "[SIDE1]", "Name = Merchants", "Alignment = ALLIES", "Nation = BRITISH", "Doctrine = AlliedMerchants", "",
        "[SIDE2]", "Name = U-Boats", "Alignment = AXIS", "Nation = GERMAN", "Doctrine = GermanUBoats", "",
        "[SIDE3]", "Name = Escorts", "Alignment = ALLIES", "Nation = BRITISH", "Doctrine = AlliedEscorts", "",
        "; A second corvette closes up, or a straggler falls behind: never both.",
        "[MUTEX1]", "Group1 = 5", "Group2 = 6", "",
        "[GROUP1]", "Name = Homeward Convoy", "Type = SHIPCONVOY", "UnitType = Merchant", "Side = 1",
        "Nationality = BRITISH", f"Location = {lon:.4f}, {lat:.4f}", "Heading = 0", "Speed = 7.5",
        f"Order1.1 = WayPt, {lon - d / 2:.4f}, {lat + 0.7:.4f}",
        "Order1.2 = Formation, CONVOY_LINE, 800, 0",
        "Order1.3 = Speed, Exact, 4.167",
        f"Order2.1 = WayPt, {lon - d / 2:.4f}, {lat + 1.4:.4f}", "",
        "[GROUP1.1]", "Name = Column 1", "Type = SHIPDIVISION", "UnitType = Merchant",
        f"Location = {lon - d:.4f}, {lat:.4f}", "Heading = 0", "Speed = 7.5", "",
        "[GROUP1.2]", "Name = Column 2", "Type = SHIPDIVISION", "UnitType = Merchant",
        f"Location = {lon:.4f}, {lat:.4f}", "Heading = 0", "Speed = 7.5", "",
        "; The escort, placed 3 km ahead of the convoy from its group template.",
        "[GROUP2]", "Name = Escort Group", "Type = SHIPDIVISION", "UnitType = Destroyer", "Side = 3",
        "Nationality = BRITISH", "File1 = EscortPair", "File2 = EscortTrio", "File3 = EscortLeader",
        f"Location = {lon - d / 2:.4f}, {lat + 0.027:.4f}", "Orientation = 0", "Heading = 0", "Speed = 7.5",
        f"Order1.1 = WayPt, {lon - d / 2:.4f}, {lat + 0.727:.4f}",
        "Order1.2 = Formation, FORM_AS_ARE, 0, 0",
        "Order1.3 = Speed, Exact, 4.167", "",
        "[GROUP3]", f"Name = {boat_name}", "Type = SUBWOLFPACK", "UnitType = Submarine", "Side = 2",
        "Nationality = GERMAN", "Commander = HUMAN", f"Location = {lon + 0.1:.4f}, {lat + 0.22:.4f}",
        f"Depth = {0 if at_sea else 12}", "Heading = 200", "",
    ]
    if air:
        lines += [
            "; Coastal Command may or may not have an aircraft over the convoy.",
            "[GROUP4]", "Name = 224 Squadron", "Type = AIRWING", "UnitType = Bomber", "Side = 3",
            "Nationality = BRITISH", "Probability = 50", f"EntryDate = {date}",
            f"EntryTime = {int(time[:2]) * 100 + 30:04d}", f"Location = {lon + 0.4:.4f}, {lat + 0.5:.4f}",
            "Altitude = 450", "Heading = 200", "Speed = 150",
            f"Order1.1 = Loiter, {lon:.4f}, {lat + 0.15:.4f}, 450", "",
        ]
    lines += [
        "[GROUP5]", "Name = Rear Escort", "Type = SHIPDIVISION", "UnitType = Destroyer", "Side = 3",
        "Nationality = BRITISH", f"Location = {lon - d / 2:.4f}, {lat - 0.03:.4f}", "Heading = 0", "Speed = 7.5",
        f"Order1.1 = WayPt, {lon - d / 2:.4f}, {lat + 0.67:.4f}", "",
        "[GROUP6]", "Name = Straggler", "Type = SHIPDIVISION", "UnitType = Merchant", "Side = 1",
        "Nationality = BRITISH", f"Location = {lon + 0.03:.4f}, {lat - 0.06:.4f}", "Heading = 0", "Speed = 5",
        f"Order1.1 = WayPt, {lon + 0.03:.4f}, {lat + 0.5:.4f}", "",
    ]
    units = []
    for i, (ship, cls) in enumerate(MERCHANTS[:4]):
        column = i % 2
        row = i // 2
        units.append([f"Name = {ship}", f"Class = {cls}", f"Group = 1.{column + 1}"]
                     + (["Flag = TRUE", "Guide = TRUE"] if row == 0 else [])
                     + [f"Location = {lon - d + column * d:.4f}, {lat - row * e:.4f}", "Orientation = 0",
                        "Throttle = 0.6"])
    player = len(units) + 1
    units.append([f"Name = {boat_name}", f"Class = {boat_class}", "Group = 3", "Flag = TRUE", "Control = HUMAN",
                  f"Location = {lon + 0.1:.4f}, {lat + 0.22:.4f}", f"Depth = {0 if at_sea else 12}",
                  "Orientation = 200", "Throttle = 0"])
    if air:
        units.append(["Name = Liberator G/224", "Class = Liberator", "Group = 4", "Flag = TRUE",
                      f"Location = {lon + 0.4:.4f}, {lat + 0.5:.4f}", "Altitude = 450", "Orientation = 200",
                      "Throttle = 0.7"])
    corvette = len(units) + 1
    units.append(["Name = HMS Periwinkle", "Class = FlowerCorvette", "Group = 5", "Flag = TRUE",
                  f"Location = {lon - d / 2:.4f}, {lat - 0.03:.4f}", "Orientation = 0", "Throttle = 0.47"])
    straggler = len(units) + 1
    units.append(["Name = Kingsbury Hill", "Class = TrampSteamer", "Group = 6", "Flag = TRUE", "Damage = 0.3",
                  f"Location = {lon + 0.03:.4f}, {lat - 0.06:.4f}", "Orientation = 0", "Throttle = 0.5"])
    for n, body in enumerate(units, 1):
        lines += [f"[UNIT{n}]"] + body + [""]
    lines += [
        "[OBJECTIVE1]", "Objective = TONNAGE", "Tonnage = 8000", "Side = 2", "Primary = TRUE", "Score = 100", "",
        "[OBJECTIVE2]", "Objective = SURVIVE", "Category = SUBMARINE", "Percentage = 100", "Side = 2",
        "Primary = TRUE", "Score = 50", "",
        "; Only when the straggler is there.",
        "[OBJECTIVE3]", "Objective = DESTROY", f"Unit = {straggler}", "Side = 2", "Score = 25", "",
        "[OBJECTIVE4]", "Objective = SURVIVE", "Percentage = 80", "Side = 1", "Primary = TRUE", "Score = 100", "",
        "[RADIO1]", "Trigger = SIGHTING", "Group = 1", "File = ConvoySighted", "Title = Convoy sighted", "",
        "[RADIO2]", "Trigger = DESTRUCT", f"Unit = {corvette}", "File = EscortSunk", "Title = Escort sunk", "",
    ]
    assert player == 5
    write(os.path.join(CAMPAIGN, name + ".sdf"), "\n".join(lines))


def briefing(p, boat_name, language):
    name, title, title_de, date, time, _, _, at_sea, _, air = p
    day = f"{int(date[6:])} {['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'][int(date[4:6]) - 1]} {date[:4]}"
    if language == "English":
        text = [f"BdU to {boat_name}. {day}, {time}.", "",
                f"{title}. A homeward convoy of six ships in two columns steams north at 7.5 knots under escort.",
                "", ("You are on the surface" if at_sea else "You lie at periscope depth")
                + " ahead of the convoy and east of its track. Attack: sink at least 8,000 tons and bring the boat home.",
                ""]
        if air:
            text.append("Coastal Command may have an aircraft over the convoy.")
    else:
        text = [f"BdU an {boat_name}. {date[6:]}.{date[4:6]}.{date[:4]}, {time} Uhr.", "",
                f"{title_de}. Ein Geleitzug von sechs Schiffen in zwei Kolonnen laeuft mit 7,5 Knoten nach Norden.",
                "", "Angreifen: mindestens 8.000 BRT versenken und das Boot heimbringen.", ""]
    write(os.path.join(TEXT, language, name + ".txt"), "\n".join(text))


# ---- the escort group templates -------------------------------------------

def escort_template(name, comment, ships):
    lines = [f"; {comment}", "; Offsets in degrees from the template's origin, ahead of the convoy.", "",
             "[TEMPLATE]", "Origin = 0, 0", "",
             "[GROUP2]", "Type = SHIPDIVISION", "UnitType = Destroyer", ""]
    for n, (ship, cls, dx, dz, sub) in enumerate(ships, 1):
        lines += [f"[UNIT{n}]", f"Name = {ship}", f"Class = {cls}", f"Group = {sub}"]
        if n == 1:
            lines += ["Flag = TRUE", "Guide = TRUE"]
        lines += [f"Location = {dx:.4f}, {dz:.4f}", "Orientation = 0", "Throttle = 0.47", ""]
    write(os.path.join(CAMPAIGN, "Templates", name + ".sdf"), "\n".join(lines))


def escorts():
    escort_template("EscortPair", "Two corvettes on the convoy's bows.",
                    [("HMS Gladiolus", "FlowerCorvette", -0.0419, -0.0303, "2"),
                     ("HMS Arbutus", "FlowerCorvette", 0.0419, -0.0303, "2")])
    escort_template("EscortTrio", "A destroyer escort ahead, a corvette on each beam.",
                    [("HMS Bentinck", "BuckleyDE", 0.0, 0.0, "2"),
                     ("HMS Meadowsweet", "FlowerCorvette", -0.0419, -0.0303, "2"),
                     ("HMS Saxifrage", "FlowerCorvette", 0.0419, -0.0303, "2")])
    escort_template("EscortLeader", "A destroyer escort ahead with a corvette in company.",
                    [("HMS Bazely", "BuckleyDE", 0.0, 0.0, "2"),
                     ("HMS Snowflake", "FlowerCorvette", 0.0, -0.012, "2")])


# ---- the block texts --------------------------------------------------------

BLOCK_TEXTS = {
    "Block1": ["Autumn 1940.", "",
               "The French Atlantic ports are open to the flotillas. You take command of a Type VIIB boat "
               "and go out against the convoys west of the British Isles.", "",
               "Two patrols lie ahead."],
    "Block2": ["1941 and 1942.", "",
               "The convoys are escorted further west every month. You take command of a Type VIIC, "
               "the workhorse of the U-boat arm, for three patrols from Greenland to the American coast."],
    "Block3": ["1943.", "",
               "Aircraft and escort groups close the Atlantic gap. A long-range Type IXC is yours for the "
               "last two patrols of the campaign."],
    "Endword": ["The war goes on without you.", "",
                "Your last patrol is over. You leave the boat to a younger commander and take a post ashore "
                "training the crews who follow.", "",
                "Your record stands in the campaign totals."],
}


def main():
    campaign_file()
    boat = {"VIIB": ("TypeVIIB", "U-47"), "VIIC": ("TypeVIIC", "U-96"), "IXC": ("TypeIXC", "U-66")}
    n = 0
    for dates, family, _, _ in BLOCKS:
        for _ in dates:
            cls, name = boat[family]
            patrol(PATROLS[n], cls, name)
            for language in ("English", "German"):
                briefing(PATROLS[n], name, language)
            n += 1
    escorts()
    for name, lines in BLOCK_TEXTS.items():
        write(os.path.join(TEXT, "English", name + ".txt"), "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
