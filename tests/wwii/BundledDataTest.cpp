// ctest-resource-lock: game-data
// The unit, system, ammunition and scenario files the game ships, read from
// the staged install tree the way the game reads them: every file parses,
// every number in it is a number, and the unit files' date-dependent parts
// choose what the flotillas had at that date.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ai/AIOrder.h"
#include "ai/AIOrderFactory.h"
#include "engine/PFile.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "support/BundledMission.h"
#include "support/LogReset.h"
#include "support/ScratchFolder.h"
#include "support/SystemBlockFixture.h"
#include "support/TempFolder.h"
#include "support/TestWorld.h"
#include "systems/SManeuver.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SPropSeaSteam.h"
#include "systems/SPropulsionSea.h"
#include "systems/SSensorESM.h"
#include "systems/SSensorRadar.h"
#include "systems/SSensorSonar.h"
#include "wwii/WWIISAmmoStore.h"
#include "wwii/WWIISTorpedo.h"
#include "wwii/WWIISTorpedoBody.h"
#include "wwii/WWIISUnitOrdnance.h"

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s)
{
    for (char& c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

std::string SimDir()
{
    return std::string(KV_GAME_DIR) + "/Sim";
}

PPath Folder(const std::string& sub)
{
    PPath folder(PPath::EmptyTag {});
    const std::string text = SimDir() + "/" + sub;
    EXPECT_TRUE(folder.Set(text.c_str(), nullptr)) << text;
    return folder;
}

// The files of a folder of the install tree with the extension (any case).
std::vector<std::string> FilesWithExtension(const std::string& sub, const std::string& extension)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(SimDir() + "/" + sub, ec))
        if (e.is_regular_file() && Lower(e.path().extension().string()) == Lower(extension))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The section names of a profile's text, in file order.
std::vector<std::string> Sections(const std::string& text)
{
    std::vector<std::string> sections;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '[') {
            const size_t close = line.find(']', first);
            if (close != std::string::npos)
                sections.push_back(line.substr(first + 1, close - first - 1));
        }
    }
    return sections;
}

// The keys of a section, in file order.
std::vector<std::string> Keys(UFileProfile& profile, const std::string& section)
{
    std::vector<std::string> keys;
    std::vector<char> list(16384, 0);
    if (!profile.GetString(section.c_str(), nullptr, list.data(), "", (int)list.size()))
        return keys;
    for (const char* p = list.data(); *p; p += std::strlen(p) + 1)
        keys.push_back(p);
    return keys;
}

std::string Value(UFileProfile& profile, const std::string& section, const std::string& key)
{
    char value[PROFILE_VALUE_LENGTH] = {};
    profile.GetString(section.c_str(), key.c_str(), value, "", (int)sizeof value);
    return value;
}

// Every comma-separated item of a value that reads as a number must be a
// finite one: no overflow, no "inf" or "nan". Words are left alone.
void ExpectFiniteNumbers(const std::string& where, const std::string& value)
{
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(',', start);
        if (end == std::string::npos)
            end = value.size();
        std::string item = value.substr(start, end - start);
        start = end + 1;
        const size_t b = item.find_first_not_of(" \t");
        if (b == std::string::npos)
            continue;
        item = item.substr(b, item.find_last_not_of(" \t") - b + 1);
        char* stop = nullptr;
        errno = 0;
        const double d = std::strtod(item.c_str(), &stop);
        if (stop == item.c_str() || *stop != 0)
            continue;
        EXPECT_TRUE(errno == 0 && std::isfinite(d)) << where << ": \"" << item << "\" is not a finite number";
    }
}

// A name from data that becomes a file name: a plain name, no folders.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos
        && name != "." && name != "..";
}

// The words of a Node list: separated by blanks or commas.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// The ammunition files a unit file names, and the systems it names, for one date.
struct UnitReferences
{
    std::set<std::string> ammunition;
    std::vector<std::string> problems;
};

// The game's data folder as home, preprocessed copies going to a cache of the test's own.
class BundledData : public ::testing::Test
{
protected:
    BundledData()
        : m_cacheEnv("XDG_CACHE_HOME", m_cache.Path().c_str())
        , m_stateEnv("XDG_STATE_HOME", m_state.Path().c_str())
        , m_savedHome(g_pathHome)
    {
        ResetLog();
        g_pathHome = Folder("");
        UFileProfile::ForgetCacheCopies();
    }
    ~BundledData() override
    {
        UFileProfile::ForgetCacheCopies();
        g_pathHome = m_savedHome;
        ResetLog();
    }

    // Opens a file of the tree; a unit file that asks for it is first run
    // through the preprocessor with the date, as the unit loader does.
    bool Open(UFileProfile& profile, const std::string& sub, const std::string& name, int date)
    {
        const PPath folder = Folder(sub);
        profile.SetFileName(folder, name.c_str());
        if (!profile.Open())
            return false;
        bool preprocess = false;
        profile.GetBool("UNIT", "Preprocess", &preprocess, false);
        if (!preprocess)
            return true;
        profile.DefineInt("date", date);
        profile.WritePreprocessed(folder, "temp.udf");
        profile.Close();
        profile.SetFileName(folder, "temp.udf");
        return profile.Open();
    }

    // The text the profile reads (the preprocessed copy for such files).
    static std::string Text(UFileProfile& profile)
    {
        return profile.GetFile() ? TempFolder::Read(profile.GetFile()->GetPath()) : std::string();
    }

    // Whether a file of that name opens in the folder (the port finds it in
    // any letter case).
    bool Exists(const std::string& sub, const std::string& name)
    {
        if (!IsPlainName(name))
            return false;
        UFileProfile profile(Folder(sub), name.c_str());
        return profile.Open();
    }

    // Everything a unit file names at the date: the system files of its
    // plant, controls, radios, sensors (with the origin suffix) and weapons,
    // and the ammunition files of its stores and weapons.
    void CheckUnit(const std::string& name, int date, UnitReferences& refs)
    {
        auto problem = [&](const std::string& what) {
            refs.problems.push_back(name + " (" + std::to_string(date) + "): " + what);
        };
        UFileProfile unit(Folder("Units"), name.c_str());
        if (!Open(unit, "Units", name, date))
            return problem("does not open");
        if (Value(unit, "UNIT", "TYPE").empty())
            problem("[UNIT] has no TYPE");
        const std::string category = Lower(Value(unit, "UNIT", "Category"));
        if (category.empty()) // an ordnance unit, made by its ammunition file
            return;
        const std::string model = Value(unit, "UNIT", "Model");
        if (!IsPlainName(model))
            problem("[UNIT] Model \"" + model + "\" is not a plain name");
        auto system = [&](const std::string& section, const std::string& file) {
            if (!Exists("Systems", file + ".DDF"))
                problem("[" + section + "] System " + file + ".DDF is missing");
        };
        const std::string propulsion = Value(unit, "PROPULSION", "System");
        if (propulsion.empty())
            problem("[PROPULSION] has no System");
        else
            system("PROPULSION", propulsion);
        const std::string maneuver = Value(unit, "MANEUVER", "System");
        if (maneuver.empty() && category != "aircraft")
            problem("[MANEUVER] has no System, so its keys would not be read");
        else if (!maneuver.empty())
            system("MANEUVER", maneuver);

        bool exempt = false;
        unit.GetBool("UNIT", "ExemptFromSilliness", &exempt, false);
        const std::string origin = Value(unit, "UNIT", "Origin");
        const std::set<std::string> sensorTypes = { "lookout", "sonar", "esm", "radar", "rdf" };
        const std::set<std::string> weaponTypes = { "torpedo", "bomb", "turret", "depthcharge" };
        for (int n = 1; n <= 128; ++n) {
            const std::string comm = "COMM" + std::to_string(n);
            if (!Value(unit, comm, "Type").empty())
                system(comm, Value(unit, comm, "System"));
            const std::string sensor = "SENSOR" + std::to_string(n);
            const std::string type = Lower(Value(unit, sensor, "Type"));
            if (!type.empty()) {
                if (!sensorTypes.count(type))
                    problem("[" + sensor + "] Type " + type + " makes no sensor");
                std::string file = Value(unit, sensor, "System");
                if (Lower(file) != "lookout" && !exempt)
                    file += origin;
                system(sensor, file);
            }
            const std::string store = "AMMOSTORE" + std::to_string(n);
            for (int k = 1; k <= 16; ++k) {
                const std::string ammo = Value(unit, store, "AmmoType" + std::to_string(k));
                if (!ammo.empty())
                    refs.ammunition.insert(ammo);
            }
            const std::string weapon = "WEAPON" + std::to_string(n);
            const std::string wtype = Lower(Value(unit, weapon, "Type"));
            if (wtype.empty())
                continue;
            if (!weaponTypes.count(wtype))
                problem("[" + weapon + "] Type " + wtype + " makes no weapon");
            if (Words(Value(unit, weapon, "Node")).empty())
                problem("[" + weapon + "] names no Node");
            const std::string file = Value(unit, weapon, "System");
            system(weapon, file);
            int shared = 0;
            unit.GetInt(weapon.c_str(), "AmmoStore", &shared, 0);
            if (shared > 0) {
                if (!unit.FindSection(("AMMOSTORE" + std::to_string(shared)).c_str()))
                    problem("[" + weapon + "] AmmoStore " + std::to_string(shared) + " has no section");
                continue;
            }
            // A store of its own: the unit's section first, then the system file's.
            UFileProfile definition(Folder("Systems"), (file + ".DDF").c_str());
            const bool opened = definition.Open();
            int found = 0;
            for (int k = 1; k <= 16; ++k) {
                const std::string key = "AmmoType" + std::to_string(k);
                std::string ammo = Value(unit, weapon, key);
                if (ammo.empty() && opened)
                    ammo = Value(definition, "WEAPON", key);
                if (!ammo.empty()) {
                    refs.ammunition.insert(ammo);
                    ++found;
                }
            }
            if (!found)
                problem("[" + weapon + "] has no ammunition");
        }
    }

    TempFolder m_cache;
    TempFolder m_state;
    ScopedEnv m_cacheEnv;
    ScopedEnv m_stateEnv;
    PPath m_savedHome;
};

const int c_nMissionDate = 19431015;
// Dates that see every load the unit files give.
const int c_aDates[] = { 19410601, 19430301, c_nMissionDate };

// Projectile type of an ammunition file (its id is type << 16 + SubType); 0
// when the file gives no projectile.
int ProjectileType(const std::string& category, const std::string& type)
{
    if (category == "torpedo")
        return 6;
    if (category == "depthcharge")
        return 9;
    if (category == "bomb")
        return 11;
    if (category != "bullet")
        return 0;
    const char* shells[] = { "slug", "antiaircraft", "highexplosive", "armorpiercing", "star" };
    for (int i = 0; i < 5; ++i)
        if (type == shells[i])
            return i + 1;
    return 0;
}

TEST_F(BundledData, EveryFileParsesAndItsNumbersAreFinite)
{
    const struct
    {
        const char* folder;
        const char* extension;
        size_t atLeast;
    } kinds[] = { { "Units", ".UDF", 9 }, { "Systems", ".DDF", 30 }, { "Systems", ".ADF", 19 },
        { "Scenarios", ".SDF", 1 } };
    for (const auto& kind : kinds) {
        const std::vector<std::string> files = FilesWithExtension(kind.folder, kind.extension);
        EXPECT_GE(files.size(), kind.atLeast) << kind.folder;
        for (const std::string& name : files) {
            if (Lower(name) == "temp.udf")
                continue;
            UFileProfile profile(Folder(kind.folder), name.c_str());
            ASSERT_TRUE(Open(profile, kind.folder, name, c_nMissionDate)) << name;
            const std::vector<std::string> sections = Sections(Text(profile));
            EXPECT_FALSE(sections.empty()) << name;
            for (const std::string& section : sections) {
                const std::vector<std::string> keys = Keys(profile, section);
                EXPECT_FALSE(keys.empty()) << name << " [" << section << "]";
                for (const std::string& key : keys)
                    ExpectFiniteNumbers(name + " [" + section + "] " + key, Value(profile, section, key));
            }
        }
    }
}

// The Type VIIC's torpedo room by the date of the mission: twelve torpedoes
// inside the hull, FaT from December 1942, the T5 from September 1943 with
// one in the stern tube.
TEST_F(BundledData, TheTypeVIICLoadsTheTorpedoesOfItsDate)
{
    const struct
    {
        int date;
        std::map<std::string, int> room;
        std::string stern;
    } cases[] = {
        { 19410601, { { "G7e", 8 }, { "G7a", 4 } }, "G7e" },
        { 19421130, { { "G7e", 8 }, { "G7a", 4 } }, "G7e" },
        { 19421201, { { "G7e", 7 }, { "G7eFaT", 3 }, { "G7a", 2 } }, "G7e" },
        { 19430831, { { "G7e", 7 }, { "G7eFaT", 3 }, { "G7a", 2 } }, "G7e" },
        { 19430901, { { "G7e", 5 }, { "G7eFaT", 3 }, { "T5", 4 } }, "T5" },
        { c_nMissionDate, { { "G7e", 5 }, { "G7eFaT", 3 }, { "T5", 4 } }, "T5" },
    };
    for (const auto& c : cases) {
        UFileProfile boat(Folder("Units"), "TypeVIIC.UDF");
        ASSERT_TRUE(Open(boat, "Units", "TypeVIIC.UDF", c.date)) << c.date;
        std::map<std::string, int> room;
        std::vector<std::string> cells;
        int total = 0;
        for (int n = 1; n <= 16; ++n) {
            const std::string type = Value(boat, "AMMOSTORE1", "AmmoType" + std::to_string(n));
            if (type.empty())
                continue;
            int count = 1;
            boat.GetInt("AMMOSTORE1", ("MagazineCount" + std::to_string(n)).c_str(), &count, 1);
            room[type] += count;
            total += count;
            cells.push_back(type);
        }
        EXPECT_EQ(c.room, room) << c.date;
        EXPECT_EQ(12, total) << c.date;
        int deck = 0;
        boat.GetInt("AMMOSTORE2", "MagazineCount1", &deck, 0);
        EXPECT_EQ(2, deck) << c.date;
        // The tubes' preload cells name cells of the room, by their order.
        int bow = 0, stern = 0;
        EXPECT_TRUE(boat.GetInt("WEAPON1", "PreloadCell", &bow, 0));
        EXPECT_TRUE(boat.GetInt("WEAPON2", "PreloadCell", &stern, 0));
        ASSERT_TRUE(bow >= 1 && bow <= (int)cells.size()) << c.date;
        ASSERT_TRUE(stern >= 1 && stern <= (int)cells.size()) << c.date;
        EXPECT_EQ("G7e", cells[(size_t)bow - 1]) << c.date;
        EXPECT_EQ(c.stern, cells[(size_t)stern - 1]) << c.date;
    }
}

// The Type IXC's twenty-two torpedoes by the date of the mission: ten in
// the bow room, four in the stern room, eight in the deck containers; the
// stern tubes load from the stern room and carry the T5 from September 1943.
TEST_F(BundledData, TheTypeIXCStowsTwentyTwoTorpedoesInItsTwoRoomsAndOnDeck)
{
    const struct
    {
        int date;
        std::string stern;
    } cases[] = { { 19410601, "G7e" }, { 19421201, "G7e" }, { 19430831, "G7e" }, { 19430901, "T5" },
        { c_nMissionDate, "T5" } };
    for (const auto& c : cases) {
        UFileProfile boat(Folder("Units"), "TypeIXC.UDF");
        ASSERT_TRUE(Open(boat, "Units", "TypeIXC.UDF", c.date)) << c.date;
        // A store's cells in order, and its torpedoes.
        auto cells = [&](const char* section, int* total) {
            std::vector<std::string> types;
            *total = 0;
            for (int n = 1; n <= 16; ++n) {
                const std::string type = Value(boat, section, "AmmoType" + std::to_string(n));
                if (type.empty())
                    continue;
                int count = 1;
                boat.GetInt(section, ("MagazineCount" + std::to_string(n)).c_str(), &count, 1);
                types.push_back(type);
                *total += count;
            }
            return types;
        };
        int bow = 0, deck = 0, stern = 0;
        const std::vector<std::string> bowCells = cells("AMMOSTORE1", &bow);
        cells("AMMOSTORE2", &deck);
        const std::vector<std::string> sternCells = cells("AMMOSTORE3", &stern);
        EXPECT_EQ(10, bow) << c.date;
        EXPECT_EQ(8, deck) << c.date;
        EXPECT_EQ(4, stern) << c.date;
        EXPECT_EQ("1", Value(boat, "WEAPON1", "AmmoStore")) << c.date;
        EXPECT_EQ("3", Value(boat, "WEAPON2", "AmmoStore")) << c.date;
        int bowCell = 0, sternCell = 0;
        EXPECT_TRUE(boat.GetInt("WEAPON1", "PreloadCell", &bowCell, 0));
        EXPECT_TRUE(boat.GetInt("WEAPON2", "PreloadCell", &sternCell, 0));
        ASSERT_TRUE(bowCell >= 1 && bowCell <= (int)bowCells.size()) << c.date;
        ASSERT_TRUE(sternCell >= 1 && sternCell <= (int)sternCells.size()) << c.date;
        EXPECT_EQ("G7e", bowCells[(size_t)bowCell - 1]) << c.date;
        EXPECT_EQ(c.stern, sternCells[(size_t)sternCell - 1]) << c.date;
    }
}

TEST_F(BundledData, EveryFileAUnitNamesExists)
{
    UnitReferences refs;
    for (const std::string& name : FilesWithExtension("Units", ".UDF"))
        if (Lower(name) != "temp.udf")
            for (int date : c_aDates)
                CheckUnit(name, date, refs);
    for (const std::string& p : refs.problems)
        ADD_FAILURE() << p;
    EXPECT_FALSE(refs.ammunition.empty());
    for (const std::string& ammo : refs.ammunition)
        EXPECT_TRUE(Exists("Systems", ammo + ".ADF")) << ammo << ".ADF";

    // No ammunition file lies unused.
    std::set<std::string> named;
    for (const std::string& ammo : refs.ammunition)
        named.insert(Lower(ammo + ".ADF"));
    for (const std::string& file : FilesWithExtension("Systems", ".ADF"))
        EXPECT_TRUE(named.count(Lower(file))) << file << " is named by no unit";
}

// Each ammunition file makes a prototype of its own: its category and kind
// are ones the store reader knows, a torpedo's body is a torpedo unit file,
// and no two files share a projectile id (the second would be read as the
// first).
TEST_F(BundledData, EveryAmmunitionFileMakesAPrototypeOfItsOwn)
{
    std::map<int, std::string> ids;
    for (const std::string& file : FilesWithExtension("Systems", ".ADF")) {
        UFileProfile ammo(Folder("Systems"), file.c_str());
        ASSERT_TRUE(ammo.Open()) << file;
        const std::string category = Lower(Value(ammo, "AMMUNITION", "Category"));
        const std::string type = Lower(Value(ammo, "AMMUNITION", "TYPE"));
        const int projectile = ProjectileType(category, type);
        EXPECT_NE(0, projectile) << file << ": Category " << category << ", TYPE " << type;
        if (category != "torpedo") {
            EXPECT_FALSE(type.empty()) << file;
        } else {
            const std::string body = Value(ammo, "AMMUNITION", "UnitType");
            UFileProfile unit(Folder("Units"), (body + ".UDF").c_str());
            ASSERT_TRUE(IsPlainName(body) && unit.Open()) << file << ": UnitType " << body;
            EXPECT_EQ("torpedo", Lower(Value(unit, "UNIT", "TYPE"))) << body;
        }
        EXPECT_FALSE(Value(ammo, "AMMUNITION", "Name").empty()) << file;
        int subtype = 0;
        ammo.GetInt("AMMUNITION", "SubType", &subtype, 0);
        const int id = (projectile << 16) + subtype;
        EXPECT_TRUE(ids.emplace(id, file).second) << file << " and " << ids[id] << " share id " << id;
    }
}

// The convoy mission names only what the game ships: its sides' doctrines,
// its weather, its units' definition files and groups, and mission orders
// the AI can read. Its units run UNIT1 on without a gap, and one of them is
// the player's U-boat.
TEST_F(BundledData, TheConvoyMissionNamesWhatTheGameShips)
{
    UFileProfile scenario(Folder("Scenarios"), "ConvoyBiscay.SDF");
    ASSERT_TRUE(scenario.Open());
    const std::vector<std::string> sections = Sections(Text(scenario));
    const std::set<std::string> present(sections.begin(), sections.end());

    int sides = 0;
    for (int n = 0; n <= 16; ++n) {
        const std::string side = "SIDE" + std::to_string(n);
        if (Value(scenario, side, "Name").empty())
            continue;
        ++sides;
        const std::string doctrine = Value(scenario, side, "Doctrine");
        EXPECT_TRUE(Exists("AI", doctrine + ".DAI")) << side << " Doctrine " << doctrine;
        const std::string alignment = Value(scenario, side, "Alignment");
        EXPECT_TRUE(alignment == "ALLIES" || alignment == "AXIS") << side << " " << alignment;
    }
    EXPECT_EQ(3, sides);

    const std::string weather = Value(scenario, "SCENARIO", "Weather");
    UFileProfile presets(Folder("Scenarios"), "Weather.ini");
    ASSERT_TRUE(presets.Open());
    bool found = false;
    for (int n = 1; n <= 64 && !found; ++n)
        found = Lower(Value(presets, "WEATHER" + std::to_string(n), "Name")) == Lower(weather);
    EXPECT_TRUE(found) << "Weather " << weather;

    // Every group section holds a group, and every order of it reads.
    std::set<std::string> groups;
    for (const std::string& section : sections) {
        if (section.rfind("GROUP", 0) != 0)
            continue;
        groups.insert(section.substr(5));
        EXPECT_FALSE(Value(scenario, section, "Name").empty()) << section;
        for (const std::string& key : Keys(scenario, section)) {
            int i = 0, j = 0;
            if (std::sscanf(key.c_str(), "Order%d.%d", &i, &j) != 2)
                continue;
            AIOrder* order = ParseOrder(&scenario, section.c_str(), i, j);
            EXPECT_NE(nullptr, order) << section << " " << key;
            if (order) {
                order->DeleteTree();
                delete order;
            }
        }
    }

    int units = 0, human = 0;
    std::set<std::string> manned;
    for (int n = 1; n <= 256; ++n) {
        const std::string unit = "UNIT" + std::to_string(n);
        if (Value(scenario, unit, "Location").empty()) {
            EXPECT_FALSE(present.count(unit)) << unit << " has no Location and ends the units";
            continue;
        }
        EXPECT_EQ(n, units + 1) << unit << " follows a gap";
        ++units;
        const std::string cls = Value(scenario, unit, "Class");
        EXPECT_TRUE(Exists("Units", cls + ".UDF")) << unit << " Class " << cls;
        const std::string group = Value(scenario, unit, "Group");
        EXPECT_TRUE(groups.count(group)) << unit << " Group " << group;
        manned.insert(group.substr(0, group.find('.')));
        if (Lower(Value(scenario, unit, "Control")) == "human") {
            ++human;
            UFileProfile boat(Folder("Units"), (cls + ".UDF").c_str());
            ASSERT_TRUE(boat.Open());
            EXPECT_EQ("SUBMARINE", Value(boat, "UNIT", "Category")) << unit;
        }
    }
    EXPECT_EQ(11, units);
    EXPECT_EQ(1, human);
    for (const std::string& group : groups)
        EXPECT_TRUE(manned.count(group.substr(0, group.find('.')))) << "GROUP" << group << " has no units";

    int objectives = 0;
    for (int n = 1; !Value(scenario, "OBJECTIVE" + std::to_string(n), "Objective").empty(); ++n) {
        const std::string objective = "OBJECTIVE" + std::to_string(n);
        ++objectives;
        int side = -1;
        scenario.GetInt(objective.c_str(), "Side", &side, -1);
        EXPECT_FALSE(Value(scenario, "SIDE" + std::to_string(side), "Name").empty()) << objective;
    }
    EXPECT_EQ(7, objectives);
}

// Where the boat waits: 25 km ahead of the convoy and 8 km east of its
// track, in the world's own scale; the Liberator comes 30 minutes in.
TEST_F(BundledData, TheBoatWaitsAheadOfTheConvoyAndTheLiberatorComesLater)
{
    UFileProfile scenario(Folder("Scenarios"), "ConvoyBiscay.SDF");
    ASSERT_TRUE(scenario.Open());
    const double metresPerDegree = 112399.20382843481;
    double lon0 = 0, lat0 = 0, lon = 0, lat = 0;
    ASSERT_TRUE(scenario.GetDoublePair("SCENARIO", "Origin", &lon0, &lat0, 1.0));
    ASSERT_TRUE(scenario.GetDoublePair("UNIT10", "Location", &lon, &lat, 1.0));
    const double pi = 3.14159265358979;
    EXPECT_NEAR(25000.0, (lat - lat0) * metresPerDegree, 100.0);
    EXPECT_NEAR(8000.0, (lon - lon0) * metresPerDegree * std::cos(lat0 * pi / 180.0), 100.0);
    float depth = 0;
    ASSERT_TRUE(scenario.GetFloat("UNIT10", "Depth", &depth, 0));
    UFileProfile boat(Folder("Units"), "TypeVIIC.UDF");
    ASSERT_TRUE(boat.Open());
    float periscope = 0;
    ASSERT_TRUE(boat.GetFloat("VESSEL", "MaxPeriscopeDepth", &periscope, 0));
    EXPECT_GT(depth, 5.0f);
    EXPECT_LE(depth, periscope);

    // The convoy's way points lead north along its track, one in each step
    // of its orders (the first step forms the convoy up before it).
    for (int i = 1; i <= 3; ++i) {
        char order[PROFILE_VALUE_LENGTH] = {};
        double wlon = 0, wlat = 0;
        bool found = false;
        for (int j = 1; j <= 3 && !found; ++j) {
            const std::string key = "Order" + std::to_string(i) + "." + std::to_string(j);
            found = scenario.GetString("GROUP1", key.c_str(), order, "", 256)
                && std::sscanf(order, "WayPt , %lf , %lf", &wlon, &wlat) == 2;
        }
        ASSERT_TRUE(found) << "no way point in step " << i;
        EXPECT_NEAR(lon0, wlon, 0.02) << order;
        EXPECT_GT(wlat, lat0) << order;
    }

    int start = 0, entry = 0, date = 0, entryDate = 0;
    scenario.GetInt("SCENARIO", "Time", &start, 0);
    scenario.GetInt("SCENARIO", "Date", &date, 0);
    ASSERT_TRUE(scenario.GetInt("GROUP4", "EntryTime", &entry, 0));
    ASSERT_TRUE(scenario.GetInt("GROUP4", "EntryDate", &entryDate, 0));
    EXPECT_EQ(date, entryDate);
    EXPECT_EQ(30, (entry / 100 * 60 + entry % 100) - (start / 100 * 60 + start % 100));
}

// The sensor files read by the sensors themselves give the ranges their
// comments promise: the centimetric radars search the surface (type 22) out
// to their ceilings, Metox hears the metric sets but not the 10 cm ones, and
// the echo-ranging sets reach about 2,300 m.
TEST_F(BundledData, TheSensorsReadTheirFilesAsTheirFiguresSay)
{
    const struct
    {
        const char* file;
        float surfaceKm;
    } radars[] = { { "RadarSLAmerican.DDF", 45.0f }, { "Radar271British.DDF", 26.7f },
        { "RadarASVBritish.DDF", 71.0f } };
    for (const auto& r : radars) {
        UFileProfile file(Folder("Systems"), r.file);
        ASSERT_TRUE(file.Open()) << r.file;
        SSensorRadar radar;
        radar.Initialize(&file);
        EXPECT_EQ(22u, radar.m_uType) << r.file;
        EXPECT_NEAR(r.surfaceKm * 1000.0f, radar.GetChannelRange(1), 1000.0f) << r.file;
        EXPECT_LT(radar.GetChannelRange(0), 1000.0f) << r.file;
        EXPECT_FLOAT_EQ(3000.0f, radar.GetFrequency(1)) << r.file;

        UFileProfile metoxFile(Folder("Systems"), "MetoxGerman.DDF");
        ASSERT_TRUE(metoxFile.Open());
        SSensorESM metox;
        metox.Initialize(&metoxFile);
        EXPECT_GT(radar.GetFrequency(1), metox.GetMaxFrequency()) << r.file << " is heard by Metox";
        EXPECT_LE(metox.GetMinFrequency(), 176.0f); // the metric ASV Mk II
        EXPECT_GE(metox.GetMaxFrequency(), 176.0f);
    }

    const struct
    {
        const char* file;
        float active, passive;
    } sonars[] = { { "SonarQCAmerican.DDF", 2300.0f, 3000.0f }, { "AsdicBritish.DDF", 2200.0f, 3000.0f },
        { "HydrophoneGerman.DDF", 0.0f, 20000.0f } };
    for (const auto& s : sonars) {
        UFileProfile file(Folder("Systems"), s.file);
        ASSERT_TRUE(file.Open()) << s.file;
        SSensorSonar sonar;
        sonar.Initialize(&file);
        EXPECT_FLOAT_EQ(s.active, sonar.GetActiveRange()) << s.file;
        EXPECT_FLOAT_EQ(s.passive, sonar.GetPassiveRange()) << s.file;
    }
}

// The vessels' plants and rudders, built by the engine's own classes from
// each unit file and its system files, make the speeds the ships had and
// turn at the rates the files give.
class BundledPlants : public kvtest::SystemBlockFixture
{
};

TEST_F(BundledPlants, EachVesselMakesItsSpeedAndTurnsAtItsRate)
{
    const struct
    {
        const char* file;
        float knots, subKnots, miles, degreesPerSecond;
    } vessels[] = {
        { "TypeVIIC.UDF", 17.7f, 7.6f, 8500.0f, 2.5f },
        { "TrampSteamer.UDF", 11.0f, 0.0f, 11000.0f, 1.0f },
        { "T2Tanker.UDF", 14.5f, 0.0f, 12600.0f, 0.8f },
        { "BuckleyDE.UDF", 23.0f, 0.0f, 5500.0f, 3.0f },
        { "FlowerCorvette.UDF", 16.0f, 0.0f, 3500.0f, 3.6f },
    };
    int id = 0;
    for (const auto& v : vessels) {
        UFileProfile unit(Folder("Units"), v.file);
        ASSERT_TRUE(unit.Open()) << v.file;
        const bool submarine = Value(unit, "UNIT", "Category") == "SUBMARINE";
        SUnit* u = MakeTestUnit(submarine ? UNIT_CAT_SUBMARINE : UNIT_CAT_SHIP, ++id, v.file);
        m_world->AddUnit(u);
        int screws = 2;
        unit.GetInt("PROPULSION", "Screws", &screws, 2);
        const std::string type = Lower(Value(unit, "PROPULSION", "Type"));
        SPropulsion* plant = nullptr;
        if (type.rfind("steam", 0) == 0)
            plant = new SPropSeaSteam(u, (int16_t)screws);
        else if (type == "turboelectric")
            plant = new SPropSeaTurboElec(u, (int16_t)screws);
        else if (type == "dieselelectric")
            plant = new SPropSeaDieselElec(u, (int16_t)screws);
        ASSERT_NE(nullptr, plant) << v.file << " Type " << type;
        u->AddSystem(plant);
        UFileProfile plantFile(Folder("Systems"), (Value(unit, "PROPULSION", "System") + ".DDF").c_str());
        ASSERT_TRUE(plantFile.Open()) << v.file;
        plant->LoadDefinition(&unit, "PROPULSION", &plantFile);
        EXPECT_NEAR(v.knots * 0.5556f, u->m_fMaxSpeed, 0.01f) << v.file;
        EXPECT_NEAR(v.miles * 2000.0f, u->m_fMaxRange, 1.0f) << v.file;
        if (submarine) {
            EXPECT_NEAR(v.subKnots * 0.5556f, u->m_fCurMaxSpeed, 0.01f) << v.file;
        }

        SManeuver* rudder = submarine ? (SManeuver*)new SManSubmarine(u) : new SManSeaRudder(u);
        u->AddSystem(rudder);
        UFileProfile rudderFile(Folder("Systems"), (Value(unit, "MANEUVER", "System") + ".DDF").c_str());
        ASSERT_TRUE(rudderFile.Open()) << v.file;
        rudder->LoadDefinition(&unit, "MANEUVER", &rudderFile);
        EXPECT_NEAR(v.degreesPerSecond * 3.14159265f / 180.0f, rudder->GetControlRate(0), 0.001f) << v.file;
    }
}

} // namespace

namespace {

// The ammunition files as the game reads them: each torpedo file builds its
// prototype with its running unit from the torpedo's unit file.
class BundledTorpedoes : public BundledData
{
protected:
    kvtest::HeadlessModels m_models;
    kvtest::ScratchFolder m_scratch;
};

} // namespace

TEST_F(BundledTorpedoes, EachTorpedoFileMakesItsRunningTorpedo)
{
    ResetSideInfo();
    kvtest::BundledWorld world;
    m_scratch.Write("boat.UDF",
        "[AMMOSTORE1]\nAmmoType1 = G7a\nAmmoType2 = G7e\nMagazineCount2 = 6\nAmmoType3 = G7eFaT\n"
        "AmmoType4 = T5\nMagazineCount4 = 2\n");
    UFileProfile unit(m_scratch.Path(), "boat.UDF");
    ASSERT_TRUE(unit.Open());
    SUnit boat(UNIT_CAT_SUBMARINE, 1, "U-boat", "U-boat");
    boat.SetSide(2);
    WWIISAmmoStore store;
    store.SetOwner(&boat, nullptr);
    store.ReadMagazines(&unit, "AMMOSTORE1");
    ASSERT_EQ(4, store.GetNumAmmoStoreCells());
    const struct
    {
        uint32_t id;
        int count;
        float speed, range, runRange;
        uint32_t guidance;
        float proximity;
        bool wakeless;
    } torpedoes[] = {
        // 44 kn for 5,000 m: the fastest setting, and half its range straight.
        { (6u << 16) + 1, 1, 44.0f * 0.5556f, 12500.0f, 2500.0f, 0, 0.0f, false },
        { (6u << 16) + 10020, 6, 30.0f * 0.5556f, 5000.0f, 2500.0f, 0, 0.0f, true },
        { (6u << 16) + 10011, 1, 30.0f * 0.5556f, 5000.0f, 2500.0f, TORPEDO_GUIDANCE_PATTERN, 0.0f, true },
        { (6u << 16) + 10050, 2, 24.5f * 0.5556f, 5700.0f, 2850.0f, TORPEDO_GUIDANCE_ACOUSTIC, 2.0f, true },
    };
    for (int i = 0; i < 4; ++i) {
        const auto& t = torpedoes[i];
        const SAmmoStoreCell& cell = store.m_aAmmoStoreCells[i];
        EXPECT_EQ(t.id, (uint32_t)cell.GetProtoId()) << i;
        EXPECT_EQ(t.count, cell.GetNumMagazines()) << i;
        WWIISTorpedo* torpedo = dynamic_cast<WWIISTorpedo*>(cell.m_pAmmoProto);
        ASSERT_NE(nullptr, torpedo) << i;
        EXPECT_EQ(torpedo, world.FindAmmoProto(t.id)) << i;
        EXPECT_NEAR(t.speed, torpedo->m_fSpeed, 1e-3f) << i;
        EXPECT_NEAR(t.runRange, torpedo->m_fRunRange, 0.5f) << i;
        EXPECT_EQ(t.guidance, torpedo->m_uGuidanceFlags) << i;
        EXPECT_FLOAT_EQ(t.proximity, torpedo->m_fProximityRadius) << i;
        EXPECT_FLOAT_EQ(100.0f, torpedo->m_fDamagePoints) << i;
        WWIISUnitOrdnance* body = torpedo->GetOrdnance();
        ASSERT_NE(nullptr, body) << i;
        EXPECT_EQ(UNIT_TYPE_ORDNANCE_TORPEDO, body->GetType()) << i;
        EXPECT_NEAR(t.range, body->m_fMaxRange, 0.5f) << i;
        EXPECT_EQ(t.wakeless, (body->GetControlFlags() & UNIT_CTRL_WAKELESS) != 0) << i;
        EXPECT_EQ(2, body->GetSide()) << i;
        EXPECT_EQ(nullptr, body->GetAIObject()) << i;
        EXPECT_FALSE(body->IsHumanControlled()) << i;
        EXPECT_NEAR(1.5708f, body->GetMaxGyroAngle(), 1e-3f) << i;
        EXPECT_EQ(torpedo, static_cast<SObjectTorpedo*>(body->GetPhysicsObject())->GetOwnerProjectile()) << i;
    }
}
