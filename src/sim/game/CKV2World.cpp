/*
 * Runs a mission as the program's world, from reading the scenario to saving and loading the game.
 * LoadGameScenario sets the date before it loads the bases, because the common base list is
 * expanded for that date. In play, Update checks the time-out first and then steps the world,
 * after which emplacements, resupply and timed events are handled on the new positions;
 * UpdateMission judges the objectives at its own pace. Much of this works through the global
 * g_pWorld, which the record functions at the end swap for the duration of a load and put back
 * afterwards.
 */
#include "sim/game/CKV2World.h"

#include "ai/AIBasicCmdr.h"
#include "ai/AIFactory.h"
#include "ai/AIObject.h"
#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "engine/UObjectStore.h"
#include "engine/UTokenTable.h"
#include "scene/RCamera.h"
#include "scene/REnviroHooks.h"
#include "scene/RObject.h"
#include "scene/RScene.h"
#include "scene/RShipObject.h"
#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CLandBase.h"
#include "sim/game/CRadioMsg.h"
#include "sim/game/CResults.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/realism/CRealismSettings.h"
#include "systems/SPropulsion.h"
#include "systems/SSystem.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SDateTime.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "wwii/WWIISCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Beyond this the bases drop their models (16 km, squared).
constexpr float BASE_STREAM_RANGE_SQ = 2.56e8f;
// Units this close to the camera are always drawn (1000 m, squared).
constexpr float UNIT_VISIBLE_RANGE_SQ = 1.0e6f;
constexpr uint32_t RENDER_FLAG_VISIBLE = 8;
// Emplacements stand this far above the ground they are on.
constexpr float EMPLACEMENT_HEIGHT = 2.0f;
// Water depth (metres) of every water level when depth is not limited.
constexpr float UNLIMITED_WATER_DEPTH = -1500.0f;
constexpr int WATER_LEVEL_COUNT = 32;
// Both intervals are counted in program ticks and not in mission time, so time compression does
// not make the checks or the notice more frequent.
constexpr uint32_t OBJECTIVE_CHECK_INTERVAL_MS = 3000;
constexpr uint32_t ALL_MET_NOTICE_INTERVAL_MS = 180000;

// The whole buffer is cleared first and at most size - 1 bytes are copied, so the text is
// terminated even when cut, and no old bytes remain behind it. The size must be at least 1; a null
// source gives an empty text.
void CopyCut(char* dst, size_t size, const char* src)
{
    std::memset(dst, 0, size);
    if (src)
        std::memcpy(dst, src, strnlen(src, size - 1));
}

// The boat's control has precedence over the world. With neither present the result is 0, which
// UpdateMission treats as a halted game.
int32_t PlayerCompression()
{
    if (g_pSubControl)
        return g_pSubControl->GetTimeCompression();
    return g_pWorld ? g_pWorld->GetCurrentCompression() : 0;
}

void SetPlayerCompression(int32_t level)
{
    if (g_pSubControl)
        g_pSubControl->SetTimeCompression(level, 0);
    else if (g_pWorld)
        g_pWorld->SetTimeCompression(level);
}

uint32_t ProgramTick()
{
    return g_pClock ? g_pClock->GetElapsed() : 0;
}

} // namespace

// ---- Life ------------------------------------------------------------------

CKV2World::CKV2World() = default;

// The log is written just for the world that is the program's at this moment and was not saved.
// InstantiateWorld sets m_bSaved on a world it discards to keep this from happening.
CKV2World::~CKV2World()
{
    // A mission that was saved has its log beside the saved game already.
    if (!m_bSaved && g_pMsgLog && g_pWorld == this)
        g_pMsgLog->WriteLogFile(nullptr);
    FreeResults();
    FreeEvents();
    FreeTraffic();
    ClearUnitResults();
}

// The successor is read before its event is deleted. The tutorial pointer is cleared as well, so
// that it cannot be left pointing at a freed event.
void CKV2World::FreeEvents()
{
    while (m_pEvents) {
        RadioEvent* next = m_pEvents->m_pNext;
        delete m_pEvents;
        m_pEvents = next;
    }
    m_pTutorialEvent = nullptr;
}

void CKV2World::FreeTraffic()
{
    // A message frees the rest of its list with it.
    delete m_pTraffic;
    m_pTraffic = nullptr;
}

void CKV2World::FreeResults()
{
    delete m_pResults;
    m_pResults = nullptr;
}

// Gives null both without a world and when the world is of another type, so callers have to test
// the result.
CKV2World* CKV2World::Get()
{
    return dynamic_cast<CKV2World*>(g_pWorld);
}

// A world of another type has no mission time of this kind, so its plain clock is used instead.
float CKV2World::GetMissionTime()
{
    if (!g_pWorld)
        return 0.0f;
    if (const CKV2World* world = Get())
        return world->MissionTime();
    return (float)g_pWorld->m_dClock;
}

// ---- Slots -------------------------------------------------------------------

AIFactoryBase* CKV2World::CreateAIFactory()
{
    return new AIFactory();
}

SEnviroMgr* CKV2World::CreateEnviroMgr()
{
    // The terrain is shared by both programs: Common/Maps beside the home folder.
    PPath maps(g_pathHome);
    // From the home folder the path goes up one level and down again: a home of Games/Boat leads
    // to Games/Common/Maps.
    maps.ToParent();
    maps.ToSubFolder("Common");
    maps.ToSubFolder("Maps");
    // The table of levels is static, so it is filled before the manager is constructed. With
    // limited depth switched on it is left as it stands.
    if (!g_realism.IsSet(CRealismSettings::LIMITED_DEPTH))
        for (int i = 0; i < WATER_LEVEL_COUNT; ++i)
            SEnviroMgr::s_aElevations[i] = UNLIMITED_WATER_DEPTH;
    return new SEnviroMgr(maps);
}

// The caller receives a new object and has to add it to the world or delete it, as
// LoadBaseSections does.
SBase* CKV2World::CreateBase()
{
    return new CLandBase(m_szHomeBase);
}

void CKV2World::InitPlayerUnit()
{
    // The inherited step has to come first, since the player's unit is looked up right after it.
    WWIISWorld::InitPlayerUnit();
    SUnit* player = GetPlayerUnit();
    if (!player)
        return;
    player->SendToAI(this, AI_MSG_PLAYER_UNIT, 1);
    if (AIObject* ai = player->GetAIObject())
        ai->SetFlag8(true);
    SUnitGroup* group = player->GetGroup();
    SetLocalCommandGroup(group);
    // The boat's group, with every group below it, is the player's to
    // command from now on: its commanders give no orders of their own.
    if (auto* commander = dynamic_cast<AIBasicCmdr*>(group ? group->GetCommander() : nullptr))
        commander->TakeOverGroup(true, false);
}

void CKV2World::Update()
{
    // A time-out of 0 means none. Once it is reached, the method returns before the world is
    // stepped, so units stand still while the end-of-mission message is on its way.
    if (m_fTimeOut > 0.0f && MissionTime() >= m_fTimeOut) {
        SetPlayerCompression(1);
        if (g_pTopHandler)
            g_pTopHandler->PostMessage((intptr_t)this, WORLD_MSG_END_OF_MISSION, 0);
        g_nGameState = GAME_OUTCOME_TIME_OUT;
        return;
    }
    SWorld::Update();
    // Placed after the world's step, so the height set here is the one that remains at the end of
    // the frame.
    HoldEmplacements();
    WatchResupply();
    FireTimeEvents();
}

// Resupply starts as soon as the boat lies alongside. Parting early ends it but allows another
// start later, while completion sets m_bResupplyDone and closes the matter for good.
void CKV2World::WatchResupply()
{
    SUnit* player = GetPlayerUnit();
    if (m_nResupplyUnitId == -1 || m_bResupplyDone || !g_pSubControl || !player)
        return;
    // A supply ship that has left the world is no longer alongside.
    SUnit* supply = GetResupplyUnit();
    // A missing supply unit counts as not alongside, so a running resupply is ended through the
    // same branch as when the boats part.
    const bool alongside = supply && IsAlongside(player, supply);
    if (g_pSubControl->IsResupplying()) {
        if (!alongside) {
            g_pSubControl->EndResupply();
            if (g_pMsgLog)
                g_pMsgLog->LogReport(1, -1);
        } else if (g_pSubControl->IsResupplyComplete()) {
            m_bResupplyDone = true;
            if (g_pMsgLog)
                g_pMsgLog->LogReport(2, -1);
            g_pSubControl->EndResupply();
        }
    } else if (alongside) {
        g_pSubControl->StartResupply(supply);
        if (g_pMsgLog)
            g_pMsgLog->LogReport(0, -1);
    }
}

void CKV2World::HoldEmplacements()
{
    if (!SEnviroMgr::s_pLandHeight)
        return;
    for (int i = 0; i < WORLD_UNIT_MAX; ++i) {
        SUnit* unit = GetUnit(i);
        SObject* body = unit ? unit->GetPhysicsObject() : nullptr;
        if (!body || unit->GetCategory() != UNIT_CAT_EMPLACEMENT)
            continue;
        SGeoPosition position;
        body->GetGeoPosition(position, true);
        float height = 0.0f;
        RVector3 normal;
        // Where the height lookup fails, the emplacement keeps its present position.
        if (!SEnviroMgr::s_pLandHeight->GetHeight(
                height, normal, position.GetLongitude(), position.GetLatitude()))
            continue;
        // Taken from the ground anew on each pass, so the offset does not add up: ground at 12
        // gives 14 every time.
        position.SetHeight(height + EMPLACEMENT_HEIGHT);
        body->SetGeoPosition(position);
    }
}

void CKV2World::UpdateMission()
{
    WWIISWorld::UpdateMission();
    // While the game is halted the next check is not moved on, so it comes in the first running
    // frame after it falls due.
    if (PlayerCompression() == 0)
        return;
    const uint32_t now = ProgramTick();
    if (now < m_uNextObjectiveTick)
        return;
    m_uNextObjectiveTick = now + OBJECTIVE_CHECK_INTERVAL_MS;
    // Kept for the loop below, which announces an achievement only if a visible objective is still
    // open. When the last one is met, the notice at the end takes its place.
    const bool justAchieved = EvaluateObjectives(0, false);
    // A patrol with no objective in sight (a random patrol has none) has
    // accomplished nothing yet: the first officer says so only of objectives.
    bool anyVisible = false;
    // The first visible objective not yet met decides and leaves the method. With the first met,
    // the second hidden and the third open, the third posts the event if something was just
    // achieved, and the all-met notice is not reached.
    for (int i = 0; i < m_nObjectiveCnt; ++i) {
        const WWIISObjective& o = m_aObjectives[i];
        if (o.m_bHidden)
            continue;
        anyVisible = true;
        if (o.m_bMet)
            continue;
        if (justAchieved) {
            SWorldEvent event;
            event.m_nKind = WORLD_EVENT_OBJECTIVE;
            event.m_pSubject = GetPlayerUnit();
            PostEvent(event);
        }
        return;
    }
    // Reached when no visible objective is open. The notice is then repeated at most every three
    // minutes, and not at all if there was nothing visible to meet.
    if (!anyVisible || now < m_uNextAllMetTick)
        return;
    m_uNextAllMetTick = now + ALL_MET_NOTICE_INTERVAL_MS;
    SendToTopHandler(this, WORLD_MSG_ALL_OBJECTIVES_MET, 0);
}

// ---- The scenario's game part ------------------------------------------------

void CKV2World::ChartBoundsFor(double L, double bounds[4])
{
    // The bounds are stored as top latitude, right longitude, bottom latitude and left longitude.
    // Neighbouring charts overlap, so an origin near an edge still has sea on both sides: 20 gives
    // -100 to 60, while 40 gives 40 to 130.
    bounds[0] = 90.0;
    bounds[2] = -60.0;
    if (L >= 100.0) {
        bounds[1] = 180.0;
        bounds[3] = 100.0;
    } else if (L >= 40.0) {
        bounds[1] = 130.0;
        bounds[3] = 40.0;
    } else if (L >= -100.0) {
        bounds[1] = 60.0;
        bounds[3] = -100.0;
    } else {
        bounds[1] = -70.0;
        bounds[3] = -180.0;
    }
}

// The order matters: the date is stored before LoadBases reads it back from the environment, and
// out-of-range values are replaced by defaults with a line in the log, so a faulty scenario still
// loads.
bool CKV2World::LoadGameScenario(UProfile* scenario)
{
    int time = 1200, date = 19400301;
    scenario->GetInt("SCENARIO", "Time", &time, 1200);
    scenario->GetInt("SCENARIO", "Date", &date, 19400301);
    scenario->GetFloat("SCENARIO", "TimeOut", &m_fTimeOut, 0.0f);
    // Tested apart from the sign, since a comparison with a value that is not a number is false
    // and would let it through.
    if (!std::isfinite(m_fTimeOut)) {
        LogPrintf("Scenario [SCENARIO] TimeOut is not a number: no time-out\n");
        m_fTimeOut = 0.0f;
    } else if (m_fTimeOut < 0.0f) {
        // A negative time-out never ends the mission, as none does; kept as
        // none, a game saved during the mission loads again.
        LogPrintf("Scenario [SCENARIO] TimeOut %g is negative: no time-out\n", m_fTimeOut);
        m_fTimeOut = 0.0f;
    }
    if (g_pEnviroMgr) {
        SDateTime start;
        start.Set(date, time);
        // A date that fails the check leaves both dates of the environment as they were.
        if (start.CheckRange("[SCENARIO] Date and Time")) {
            g_pEnviroMgr->m_dateStart = start;
            g_pEnviroMgr->m_dateCurrent = start;
        }
    }
    m_fStartTime = (float)m_dClock;

    char key[96];
    const char* language = g_pConfig && g_pConfig->m_sLanguage[0] ? g_pConfig->m_sLanguage : "English";
    // The key carries the language, such as TitleEnglish. If the scenario lacks it, the text for
    // an untitled scene is used, and without a string table the plain word.
    std::snprintf(key, sizeof key, "Title%s", language);
    char title[PROFILE_VALUE_LENGTH];
    const char* untitled = g_pStringTable ? g_pStringTable->GetText("SCENE_UNTITLED", false) : nullptr;
    scenario->GetString("SCENARIO", key, title, untitled ? untitled : "Untitled", (int)sizeof title);
    CopyCut(m_szTitle, sizeof m_szTitle, title);

    ReadRadioEvents(scenario, date, time);
    ApplyUnitPresets(scenario);

    double lon = 0.0, lat = 0.0;
    // Without an origin the longitude is taken as 0, which selects the chart from -100 to 60.
    if (!scenario->GetDoublePair("SCENARIO", "Origin", &lon, &lat, 1.0))
        lon = 0.0;
    ChartBoundsFor(lon, m_aChartBounds);

    LoadBases(scenario);
    for (int i = 0; i < m_nObjectiveCnt; ++i) {
        const int32_t kind = m_aObjectives[i].m_nKind;
        if (kind == OBJECTIVE_SURVIVE_CATEGORY || kind >= OBJECTIVE_DURATION)
            LogPrintf("Scenario objective %d (kind %d) is never judged achieved\n", i + 1, kind);
    }
    return true;
}

// Each UNITn section is matched to the unit found under the number n. Numbers without a unit are
// skipped and do not end the search.
void CKV2World::ApplyUnitPresets(UProfile* scenario)
{
    char section[32];
    for (int n = 1; n <= UNIT_PRESET_SECTION_MAX; ++n) {
        SUnit* unit = FindUnit(n);
        if (!unit)
            continue;
        std::snprintf(section, sizeof section, "UNIT%d", n);
        float damage = 0.0f;
        // Written as a negated range so that a value that is not a number fails it too. A damage
        // of 1.5 is held to 1, while a value that is not finite becomes 0 and so does nothing.
        if (scenario->GetFloat(section, "Damage", &damage, 0.0f) && !(damage >= 0.0f && damage <= 1.0f)) {
            LogPrintf("Scenario [%s] Damage %g is not a fraction 0..1: %s\n", section, damage,
                std::isfinite(damage) ? "held to it" : "ignored");
            damage = std::isfinite(damage) ? std::clamp(damage, 0.0f, 1.0f) : 0.0f;
        }
        if (damage > 0.0f) {
            float added = unit->m_fDamageCapacity * damage;
            // Both kinds of damage together may not exceed the capacity. With a capacity of 100,
            // 30 and 20 already taken and a preset of 0.7, the 70 is cut to 50.
            if (unit->m_fDamage + added + unit->m_fDamage2 > unit->m_fDamageCapacity)
                added = std::max(0.0f, unit->m_fDamageCapacity - unit->m_fDamage2 - unit->m_fDamage);
            unit->m_fDamage += added;
            unit->UpdateCondition(0.0f);
            const uint32_t cat = unit->GetCategory();
            SObject* body = unit->GetPhysicsObject();
            auto* ship = body ? dynamic_cast<RShipObject*>(body->GetRenderObject()) : nullptr;
            if (ship && (cat == UNIT_CAT_SHIP || cat == UNIT_CAT_SUBMARINE)) {
                float box[6] = { 0, 0, 0, 0, 0, 0 };
                ship->GetBoundingBox(box);
                const float cx = 0.5f * (box[0] + box[1]);
                const float cz = 0.5f * (box[4] + box[5]);
                const float length = box[5] - box[4];
                // Three points along the ship's axis show the damage: the middle and 30 percent of
                // the length to either side. For a length of 100 they lie at 0, 30 and -30 from
                // the centre.
                for (float f : { 0.0f, 0.3f, -0.3f }) {
                    RVector3 point(cx, 0.5f * (box[2] + box[3]), cz + f * length);
                    ship->ApplyDamage(point, added);
                }
            }
        }
        float fuel = 1.0f;
        if (scenario->GetFloat(section, "Fuel", &fuel, 1.0f) && !(fuel >= 0.0f && fuel <= 1.0f)) {
            LogPrintf("Scenario [%s] Fuel %g is not a fraction 0..1: %s\n", section, fuel,
                std::isfinite(fuel) ? "held to it" : "ignored");
            fuel = std::isfinite(fuel) ? std::clamp(fuel, 0.0f, 1.0f) : 1.0f;
        }
        if (fuel < 1.0f) {
            auto* propulsion = dynamic_cast<SPropulsion*>(unit->GetPropulsion());
            // The missing part is measured against the tank's capacity and taken off the present
            // level. A full tank of 200 with a fuel value of 0.25 loses 150 and keeps 50; the
            // level stops at zero.
            if (SPropFuelStore* store = propulsion ? propulsion->GetFuelStore() : nullptr)
                store->m_fLevel = std::max(0.0f, store->m_fLevel - (1.0f - fuel) * store->GetCapacity());
        }
        bool inactive = false;
        scenario->GetBool(section, "Inactive", &inactive, false);
        if (inactive)
            for (SSystem* s = unit->m_pSensors; s; s = s->GetNext())
                if (s->GetType() >= 22 && s->GetType() <= 27)
                    s->m_uFlags &= ~3u;
    }
}

// ---- Land bases ----------------------------------------------------------------

void CKV2World::LoadBaseSections(UProfile* profile, bool fromScenario)
{
    char section[32], name[PROFILE_VALUE_LENGTH];
    uint32_t nextId = 1;
    // Numbering continues above the highest identifier in the world, so bases from the scenario do
    // not collide with those loaded before them.
    for (SBase* b = GetFirstBase(); b; b = b->GetNext())
        nextId = std::max(nextId, b->GetID() + 1);
    for (int n = 1;; ++n) {
        std::snprintf(section, sizeof section, "BASE%d", n);
        // The first section without a name ends the reading. With BASE1, BASE2 and BASE4 present,
        // BASE4 is not reached.
        if (!profile->GetString(section, "Name", name, "", (int)sizeof name))
            break;
        auto* base = dynamic_cast<CLandBase*>(CreateBase());
        if (!base)
            break;
        base->m_nID = nextId;
        // An identifier is used up only by a base that was taken; a refused one is deleted here
        // because nothing else holds it.
        if (base->LoadFromProfile(*profile, section)) {
            AddBase(base);
            ++nextId;
        } else {
            LogPrintf("%s [%s]: the base is not taken\n", fromScenario ? "Scenario" : "Bases.ini", section);
            delete base;
        }
    }
}

void CKV2World::LoadBases(UProfile* scenario)
{
    PPath common(g_pathHome);
    common.ToParent();
    common.ToSubFolder("Common");
    UFileProfile bases(common, "Bases.ini");
    if (bases.Open()) {
        int date = 19400301;
        if (g_pEnviroMgr) {
            const SDateTime& d = g_pEnviroMgr->m_dateCurrent;
            // Packs the date into one number: 1940, 3 and 1 give 194003 and then 19400301, the
            // same form as the scenario's date.
            date = (d.m_nYear * 100 + d.m_nMonth) * 100 + d.m_nDay;
        }
        // The date is defined before the list is preprocessed into a second file, and the bases
        // are read from that expanded file. The source has to be open for this step and is closed
        // before the result is opened.
        bases.DefineInt("date", date);
        bases.WritePreprocessed(common, "~Bases.ini");
        bases.Close();
        UFileProfile expanded(common, "~Bases.ini");
        if (expanded.Open()) {
            LoadBaseSections(&expanded, false);
            expanded.Close();
        }
    }
    // Runs whether or not the common list could be opened, so a scenario can bring its own bases
    // without it.
    LoadBaseSections(scenario, true);
    if (g_pEnviroMgr)
        g_pEnviroMgr->m_pLandBases = GetFirstBase();
}

// Models exist just for bases near the camera: one is created on coming into range, kept in step
// while there and released on leaving.
void CKV2World::StreamBases(RScene* scene, RCamera* camera)
{
    if (!camera)
        return;
    const RVector3& eye = camera->GetWorldPosition();
    SBase* nearest = nullptr;
    float nearestSq = BASE_STREAM_RANGE_SQ;
    for (SBase* b = GetFirstBase(); b; b = b->GetNext()) {
        auto* base = dynamic_cast<CLandBase*>(b);
        if (!base)
            continue;
        RVector3 local;
        base->m_geoPos.GetLocal(local);
        // Distance is measured in the horizontal plane and compared squared, which saves the
        // square root; the camera's height has no influence.
        const float dx = local.x - eye.x, dz = local.z - eye.z;
        const float d2 = dx * dx + dz * dz;
        if (d2 >= BASE_STREAM_RANGE_SQ) {
            if (base->m_pModel) {
                // The scene lets go of the model before it is released, or it would be left
                // holding a pointer to a released object.
                if (scene)
                    scene->RemoveFarObject(base->m_pModel);
                base->ReleaseModel();
            }
            continue;
        }
        if (!base->m_pModel) {
            if (RObject* object = base->CreateRenderObject())
                if (scene)
                    scene->AddFarObject(object);
        } else {
            base->SyncRenderObject();
        }
        // nearestSq starts at the streaming range, so a base beyond it cannot become the nearest.
        // If none is in range, the list's first base is used below.
        if (d2 < nearestSq) {
            nearestSq = d2;
            nearest = base;
        }
    }
    // The environment's harbour basins: the nearest base first.
    if (g_pEnviroMgr)
        g_pEnviroMgr->m_pLandBases = nearest ? nearest : GetFirstBase();
}

// A unit is drawn if any one test passes, tried in turn: the caller's wish or a torpedo, a visual
// contact on the player's plot, then closeness to the camera. Without a plot or a camera, that
// test is left out. The player's own boat is not touched.
void CKV2World::UpdateUnitVisibility(bool showAll)
{
    SUnit* player = GetPlayerUnit();
    SPlot* plot = player ? player->GetPlot() : nullptr;
    REnviroHooks* hooks = REnviroHooks::Get();
    RCamera* camera = hooks ? hooks->GetViewCamera() : nullptr;
    for (int i = 0; i < WORLD_UNIT_MAX; ++i) {
        SUnit* unit = GetUnit(i);
        if (!unit || unit == player)
            continue;
        SObject* body = unit->GetPhysicsObject();
        RObject* object = body ? body->GetRenderObject() : nullptr;
        if (!object)
            continue;
        bool visible = showAll || unit->GetType() == UNIT_TYPE_TORPEDO;
        if (!visible && plot) {
            SContact* contact = plot->FindContactForUnit(unit);
            visible = contact && contact->IsVisualContact();
        }
        if (!visible && camera) {
            const RVector3 d = body->GetLocalPosition() - camera->GetWorldPosition();
            visible = d.x * d.x + d.y * d.y + d.z * d.z < UNIT_VISIBLE_RANGE_SQ;
        }
        if (visible)
            object->m_uFlags |= RENDER_FLAG_VISIBLE;
        else
            object->m_uFlags &= ~RENDER_FLAG_VISIBLE;
    }
}

// ---- The WRLD record -----------------------------------------------------------

namespace {

// Gives back a complete world, which the caller then owns, or null. In either case g_pWorld ends
// up as it was found.
void* InstantiateWorld(uint32_t signature, PFile* file, UObjStoreRecordDesc* desc, void*)
{
    if (signature != CKV2WorldSignature) {
        LogPrintf("CKV2World: sig != SWorldSignature\n");
        return nullptr;
    }
    // A new world makes itself the program's; the one before comes back
    // after the load (the application decides which world it keeps).
    SWorld* const outer = g_pWorld;
    auto* world = new CKV2World;
    // Set before Load, so that code running during the load and asking for the program's world
    // finds the new one.
    g_pWorld = world;
    // Marks where this record ends in the file, counted from the present position: a start at 1000
    // with a size of 5000 gives 6000.
    if (desc && file->Tell() >= 0)
        world->m_uRecordEnd = (uint32_t)file->Tell() + desc->size;
    const int read = world->Load(file);
    g_pWorld = outer;
    // Without a descriptor there is no size to compare with, so any result that is not negative is
    // accepted. With one, the byte count must match exactly: 4990 read of 5000 is refused.
    const int expected = desc ? (int)desc->size : read;
    if (read < 0 || read != expected) {
        LogPrintf("CKV2World: the saved world cannot be read (%d of %d bytes)\n", read, expected);
        // The half-read world goes as the program's world, so that its
        // groups take their units out of its own tables and not out of
        // another's; a refused game writes no message log.
        world->m_bSaved = true;
        g_pWorld = world;
        delete world;
        g_pWorld = outer;
        return nullptr;
    }
    return world;
}

void StoreWorld(uint32_t signature, void* object, PFile* file, UObjStoreRecordDesc* desc)
{
    if (signature != CKV2WorldSignature) {
        LogPrintf("CKV2World: sig != SWorldSignature\n");
        return;
    }
    const int n = static_cast<SWorld*>(object)->Save(file);
    // The number of bytes written goes back into the descriptor, and it is this size that
    // InstantiateWorld compares with on loading.
    if (desc)
        desc->size = (uint32_t)n;
}

void DeleteWorld(uint32_t signature, void* object)
{
    if (signature != CKV2WorldSignature)
        return;
    // The program's own world belongs to the application, which deletes it
    // at the end of the program.
    SWorld* world = static_cast<SWorld*>(object);
    // Without this test the object store would delete a world the application still uses and
    // deletes itself later.
    if (world != g_pWorld)
        delete world;
}

} // namespace

void CKV2World::RegisterRecord()
{
    // May be called more than once: a type already registered is left alone, and without an object
    // store nothing happens.
    if (g_pObjectStore == nullptr || g_pObjectStore->IsTypeRegistered(CKV2WorldSignature))
        return;
    g_pObjectStore->RegisterInstProc(CKV2WorldSignature, InstantiateWorld);
    g_pObjectStore->RegisterStorageProc(CKV2WorldSignature, StoreWorld);
    g_pObjectStore->RegisterDeleteProc(CKV2WorldSignature, DeleteWorld);
}
