// The careers' heavy steps: building a campaign mission from a template of
// 100 units against a 5,000-record units database, the template processor on
// 128 groups and 256 units, and writing and reading a career of 100 patrols
// with 200 damaged or sunk ships each, and the top commanders over 50 careers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "campaign/CCamDB.h"
#include "campaign/CScenProcess.h"
#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/PPath.h"
#include "shell/CAward.h"
#include "sim/game/CUnitDB.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder under /tmp with a name of its own, made by the constructor and removed with its
// contents by the destructor. The constructor also points three XDG variables at subfolders for
// the whole process; nothing here restores them, so they follow the Tree built last.
struct Tree
{
    Tree()
    {
        char name[] = "/tmp/kvbench.XXXXXX";
        root = ::mkdtemp(name);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    }
    ~Tree()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void Write(const std::string& relative, const std::string& text) const
    {
        // An ofstream makes no folders, so the parents come first. The stream is a temporary that
        // closes at the end of its statement, so the writing is over when Write returns.
        fs::create_directories(fs::path(root + "/" + relative).parent_path());
        std::ofstream(root + "/" + relative, std::ios::binary) << text;
    }
    std::string root;
};

// A campaign of one block and one patrol of 100 merchants in ten groups, and
// a British database of 250 families of 20 ships.
struct MissionTree : Tree
{
    MissionTree()
    {
        Write("Shell/CampaignFiles/bench.cam",
            "[BLOCK1]\r\nScenarioCnt = 1\r\nClassChoices = 1\r\nShipClass1 = VIIC\r\n"
            "[SCENARIO1]\r\nScenario = Convoy\r\n");
        std::string db;
        // Ship numbers run from 0 to 4999 and the class is the ship number divided by 20, which
        // the scenario below relies on. With c = 3 and s = 7 the record is Ship 67 of Class 3,
        // numbered 68.
        for (int c = 0; c < 250; ++c)
            for (int s = 0; s < 20; ++s)
                db += "Br,M,TC,Family" + std::to_string(c) + ",Class " + std::to_string(c) + ",Ship "
                    + std::to_string(c * 20 + s) + ",19410601,TrampSteamer," + std::to_string(c * 20 + s + 1)
                    + ",n/a\r\n";
        Write("DB/UnitsBr.db", db);
        std::string ge;
        for (int i = 1; i <= 8; ++i)
            ge += "Ge,N,SS,VIIC,Type VIIC,U-" + std::to_string(i) + ",19400901,TypeVIIC," + std::to_string(i)
                + ",n/a\r\n";
        Write("DB/UnitsGe.db", ge);
        std::string scenario = "[SCENARIO]\r\nTitleEnglish = Bench\r\n";
        for (int g = 1; g <= 10; ++g)
            scenario += "[GROUP" + std::to_string(g) + "]\r\nType = SHIPCONVOY\r\nNationality = BRITISH\r\n";
        for (int u = 1; u <= 100; ++u) {
            // Steps of 37 pick 100 different ships: u = 1 gives Ship 37 of Class 1 and u = 100
            // gives Ship 3700 of Class 185, so the remainder never wraps. Units 1 to 10 fall in
            // group 1, units 91 to 100 in group 10.
            const int ship = (u * 37) % 5000;
            scenario += "[UNIT" + std::to_string(u) + "]\r\nName = Ship " + std::to_string(ship)
                + "\r\nClass = Class " + std::to_string(ship / 20)
                + "\r\nGroup = " + std::to_string((u - 1) / 10 + 1) + "\r\nLocation = -14.0, 45.5\r\n";
        }
        Write("Shell/CampaignFiles/Convoy.sdf", scenario);
        // The home path is global, so it leads into this tree until it is set again.
        g_pathHome.Set((root + "/Shell/").c_str(), nullptr);
    }
};

// The static tree is built once, although the library may call this function several times to
// settle its iteration count. The career is made anew on each call, outside the timed loop.
void BuildCampaignMission(benchmark::State& state)
{
    static MissionTree tree;
    CUnitDB::ClearCache();
    CCamDatabase db;
    if (!db.NewCareer("Bench", "bench")) {
        state.SkipWithError("no career");
        return;
    }
    for (auto _ : state) {
        // Emptied before each build so that none starts with ships left in the list by the one
        // before.
        db.m_aUsedShips.clear();
        benchmark::DoNotOptimize(db.BuildCampaignMission());
    }
}
BENCHMARK(BuildCampaignMission)->Unit(benchmark::kMillisecond);

// 128 groups, each from a group template of two units, the scenario's own
// 256 units, and objectives, radio events and orders that refer to them.
struct TemplateTree : Tree
{
    TemplateTree()
    {
        std::string scenario
            = "[SCENARIO]\r\nTitleEnglish = Bench\r\n[MUTEX1]\r\nGroup1 = 1\r\nGroup2 = 2\r\n";
        for (int g = 1; g <= 128; ++g) {
            scenario += "[GROUP" + std::to_string(g) + "]\r\nType = SHIPDIVISION\r\nProbability = 90\r\n";
            // Every eighth group, from 8 to 128, names the Pair template, which makes 16 uses of
            // its two units.
            if (g % 8 == 0)
                scenario += "File1 = Pair\r\nLocation = 1000, 2000\r\nOrientation = 45\r\n";
            scenario += "Order1.1 = Attack," + std::to_string(g) + ",Hunt,UNIT,-1,-1\r\n";
        }
        // Units are dealt round the 128 groups: unit 128 goes to group 128 and unit 129 to group 1
        // again, so groups 1 to 72 get two units and the others one.
        for (int u = 1; u <= 200; ++u)
            scenario += "[UNIT" + std::to_string(u)
                + "]\r\nClass = TrampSteamer\r\nGroup = " + std::to_string((u - 1) % 128 + 1) + "\r\n";
        // The objectives name units 5, 10 and so on up to 160, which all lie within the 200
        // written above.
        for (int o = 1; o <= 32; ++o)
            scenario += "[OBJECTIVE" + std::to_string(o)
                + "]\r\nObjective = DESTROY\r\nUnit = " + std::to_string(o * 5) + "\r\n";
        for (int r = 1; r <= 128; ++r)
            scenario += "[RADIO" + std::to_string(r)
                + "]\r\nTrigger = SIGHTING\r\nGroup = " + std::to_string(r) + "\r\n";
        Write("In/Bench.sdf", scenario);
        Write("In/Pair.sdf",
            "[TEMPLATE]\r\nOrigin = 0, 0\r\n[GROUP2]\r\nType = SHIPDIVISION\r\nUnitType = Destroyer\r\n"
            "[UNIT1]\r\nClass = FlowerCorvette\r\nGroup = 2\r\nLocation = 100, 0\r\n"
            "[UNIT2]\r\nClass = FlowerCorvette\r\nGroup = 2\r\nLocation = 0, 100\r\n");
        folder.Set((root + "/In/").c_str(), nullptr);
    }
    PPath folder { PPath::EmptyTag {} };
};

void ScenarioTemplate(benchmark::State& state)
{
    static TemplateTree tree;
    // Seeded once per call, before the loop: each call starts from the same seed, and the
    // iterations within it are not seeded again.
    SeedRandom(5);
    for (auto _ : state) {
        CScenProcess1 process(tree.folder, "Bench.sdf", tree.folder, "Out.sdf", nullptr);
        benchmark::DoNotOptimize(process.Process());
    }
}
BENCHMARK(ScenarioTemplate)->Unit(benchmark::kMillisecond);

// A career of 100 patrols with 200 ships each, written and read back.
void CareerSaveAndLoad(benchmark::State& state)
{
    static Tree tree;
    PPath folder(PPath::EmptyTag {});
    fs::create_directories(tree.root + "/careers");
    folder.Set((tree.root + "/careers/").c_str(), nullptr);
    CCamDatabase db;
    db.m_aHistory.resize(100);
    for (CCamHistoryEntry& entry : db.m_aHistory) {
        entry.m_nScenario = 0;
        entry.m_aUnits.resize(200);
        for (size_t i = 0; i < entry.m_aUnits.size(); ++i) {
            entry.m_aUnits[i].m_nID = static_cast<int16_t>(i);
            std::snprintf(entry.m_aUnits[i].m_szName, sizeof entry.m_aUnits[i].m_szName, "Ship %zu", i);
        }
    }
    db.m_nCurrent = 99;
    for (auto _ : state) {
        {
            // The file of the iteration before is deleted first, and the new one is closed before
            // it is read back.
            PFile out(folder, "Bench.usr");
            if (out.Exists())
                out.Delete();
            out.Create();
            out.Open(FILE_PERM_READWRITE);
            db.WriteCareer(out);
            out.Close();
        }
        CCamDatabase again;
        PFile in(folder, "Bench.usr");
        in.Open(FILE_PERM_READ, 64u << 10);
        benchmark::DoNotOptimize(again.ReadCareer(in));
        in.Close();
    }
}
BENCHMARK(CareerSaveAndLoad)->Unit(benchmark::kMillisecond);

// The top commanders' table over 50 careers of five patrols: every career
// is read, written back and ranked.
void TopCommanders(benchmark::State& state)
{
    static MissionTree tree;
    CUnitDB::ClearCache();
    // One database in the global serves all 50 careers in turn; each is saved before the next
    // NewCareer.
    g_pCamDB = new CCamDatabase();
    for (int c = 0; c < 50; ++c) {
        const std::string name = "Commander" + std::to_string(c);
        if (!g_pCamDB->NewCareer(name.c_str(), "bench")) {
            state.SkipWithError("no career");
            return;
        }
        // Entry 0 is the pattern for the added patrols, so NewCareer must have left at least one.
        // The tonnage is set after the copies are made and so goes to the first patrol alone: 0
        // for career 0, 49,000 for career 49.
        g_pCamDB->m_aHistory.resize(5, g_pCamDB->m_aHistory[0]);
        g_pCamDB->m_aHistory[0].m_fTonnageA = 1000.0f * c;
        g_pCamDB->SaveCareer();
    }
    UStringList strings;
    strings.Add("Kptlt. A,U-1,200000");
    for (auto _ : state)
        benchmark::DoNotOptimize(CTopCommanders::BuildTable(strings));
    delete g_pCamDB;
    g_pCamDB = nullptr;
}
BENCHMARK(TopCommanders)->Unit(benchmark::kMillisecond);

} // namespace
