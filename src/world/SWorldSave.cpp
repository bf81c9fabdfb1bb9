// The world block: everything a saved game or a joining peer needs to rebuild
// the simulation. Each class writes its own sub-block; the world fixes their
// order, writes its own fields between them and puts size-check words behind
// each part, so that a reader knows it read exactly what was written.
//
// Loading reads outside data (a saved game from disk, a peer's transfer): every
// count is held to its table and to the bytes left, every object that cannot
// be made refuses the block, and the result is -1 instead of a fatal error.

#include "world/SWorld.h"

#include "ai/AIFactory.h"
#include "ai/AIObject.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SProjectile.h"
#include "systems/SSystem.h"
#include "world/SBase.h"
#include "world/SEnviroMgr.h"
#include "world/SObjectBase.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorldFatal.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

namespace {

// The delayed queues were saved in their order; entries of one entry time
// would come back reversed through the queue's insertion, so an entry not
// earlier than the last one read is put behind it.
template <typename T> bool QueueBehindLast(T** head, T* item)
{
    T* last = *head;
    if (!last)
        return false;
    while (last->GetDelayedLink())
        last = last->GetDelayedLink();
    if (!(item->GetDelayedEntryTime() >= last->GetDelayedEntryTime()))
        return false;
    item->SetDelayedLink(nullptr);
    last->SetDelayedLink(item);
    return true;
}

// Type of the plot system, the only system an alignment keeps as its plot.
constexpr uint32_t kPlotSystemType = 54;
// Smallest sizes of the records the counts announce, for the bytes-left checks.
constexpr uint32_t kUnitHeaderSize = 108;
constexpr uint32_t kBaseBlockSize = 168;

// Whether `count` records of at least `size` bytes each can still be in the
// file: worked in 64 bits, so that a huge count cannot wrap to a small one.
bool CountExceedsBytesLeft(PFile* file, uint64_t count, uint64_t size)
{
    return count * size > (uint64_t)StateBytesLeft(file);
}

int WriteUnitHeader(PFile* file, const SUnit* unit)
{
    int n = WriteBigEndian32(file, unit->m_uType);
    n += WriteBigEndian32(file, unit->m_uControlFlags);
    n += WriteBigEndian32(file, unit->m_nID);
    n += WriteStateChars(file, unit->m_szName, (int)sizeof(unit->m_szName));
    n += WriteStateChars(file, unit->m_szShortName, (int)sizeof(unit->m_szShortName));
    return n;
}

int32_t IdOfUnit(const SUnit* u)
{
    return u ? u->GetID() : 0;
}

int32_t IdOfGroup(const SUnitGroup* g)
{
    return g ? g->GetID() : 0;
}

bool Finite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Every group of a tree (the group, its children and their siblings), up to
// the nesting the group blocks allow.
template <typename Visit> void ForEachGroupIn(SUnitGroup* g, Visit visit, int depth = 0)
{
    for (int n = 0; g && n < 256 && depth < 8; g = g->m_pNextSibling, ++n) {
        visit(g);
        ForEachGroupIn(g->m_pFirstChild, visit, depth + 1);
    }
}

} // namespace

template <typename Visit> void SWorld::ForEachLoadedGroup(Visit visit)
{
    for (int i = 0; i < m_nGroupCnt; ++i)
        if (m_aGroupList[i]) {
            visit(m_aGroupList[i]);
            ForEachGroupIn(m_aGroupList[i]->m_pFirstChild, visit, 1);
        }
    int n = 0;
    for (SUnitGroup* g = m_pDelayedGroups; g && n < 0x10000; g = g->GetDelayedLink(), ++n) {
        visit(g);
        ForEachGroupIn(g->m_pFirstChild, visit, 1);
    }
}

template <typename Visit> void SWorld::ForEachLoadedUnit(Visit visit)
{
    for (int i = 0; i < m_nUnitCnt; ++i)
        if (m_aUnitList[i])
            visit(m_aUnitList[i]);
    int n = 0;
    for (SUnit* u = m_pDelayedUnits; u && n < 0x10000; u = u->GetDelayedLink(), ++n)
        visit(u);
}

bool SWorld::CheckLoadedLinks()
{
    // A group's members run from its first unit along the units' group
    // links, and each of them names the group back; a unit that names a group
    // must be found in its chain.
    bool ok = true;
    ForEachLoadedGroup([&](SUnitGroup* g) {
        int n = 0;
        for (SUnit* m = g->m_pFirstUnit; m && ok; m = m->m_pSibling)
            if (m->m_pGroup != g || ++n > WORLD_UNIT_MAX * 2)
                ok = false;
    });
    ForEachLoadedUnit([&](SUnit* u) {
        if (!ok || !u->m_pGroup)
            return;
        bool listed = false;
        int n = 0;
        for (SUnit* m = u->m_pGroup->m_pFirstUnit; m && !listed && n <= WORLD_UNIT_MAX * 2;
             m = m->m_pSibling, ++n)
            listed = m == u;
        ok = listed;
    });
    // The alignment chains: every unit and group in a chain is of that
    // alignment, and a chain ends.
    for (int a = 0; a < WORLD_SIDE_MAX && ok; ++a) {
        int n = 0;
        for (SUnit* u = m_aUnitAlignments[a]; u && ok; u = u->m_pAlignSibling)
            ok = u->GetAlignment() == a && ++n <= WORLD_UNIT_MAX * 2;
        n = 0;
        for (SUnitGroup* g = m_aGroupAlignments[a]; g && ok; g = g->m_pAlignSibling)
            ok = g->GetAlignment() == a && ++n <= WORLD_GROUP_MAX * 2;
    }
    return ok;
}

void SWorld::SeverLoadedLinks()
{
    // A refused block may have left links that do not agree: the groups
    // forget their members and the units their groups, so that each goes on
    // its own when the world is deleted.
    ForEachLoadedGroup([](SUnitGroup* g) {
        g->m_pFirstUnit = nullptr;
        g->m_pCommandUnit = nullptr;
        g->m_pSlowestUnit = nullptr;
        g->m_pAlignSibling = nullptr;
    });
    ForEachLoadedUnit([](SUnit* u) {
        u->m_pGroup = nullptr;
        u->m_pSibling = nullptr;
        u->m_pAlignSibling = nullptr;
    });
    for (int a = 0; a < WORLD_SIDE_MAX; ++a) {
        m_aUnitAlignments[a] = nullptr;
        m_aGroupAlignments[a] = nullptr;
    }
    m_bUnitsCutFromGroups = true;
    NoteHearersChanged();
}

int SWorld::Save(PFile* file)
{
    int n = WriteBigEndian32(file, m_nFlags);
    n += WriteBigEndian32(file, &m_fPlayerScale);
    n += WriteBigEndian32(file, &m_fDetectionScale);
    n += WriteBigEndian32(file, &m_fFireThreshold);
    n += WriteBigEndian32(file, &m_fFireSpreadChance);
    n += WriteBigEndian32(file, m_nControllerSettingA);
    for (double d : { m_dOriginX, m_dOriginY, m_dOriginZ, m_dMetresPerDegLon, m_dMetresPerDegLat,
             m_dOriginLon, m_dOriginLat, m_dRequestedLon, m_dRequestedLat })
        n += WriteStateDouble(file, d);
    n += WriteStateChars(file, m_szScenarioName, (int)sizeof(m_szScenarioName));
    n += WriteStateChars(file, m_szScenarioPath, (int)sizeof(m_szScenarioPath));
    n += WriteBigEndian32(file, m_nControllerSettingB);
    n += WriteBigEndian32(file, &m_fThermalLayerDepth);

    n += WriteBigEndian32(file, (uint32_t)(g_pEnviroMgr ? 1 : 0));
    if (g_pEnviroMgr)
        n += g_pEnviroMgr->Save(*file);

    // Particle objects are remade by their effects; everything else is saved.
    uint32_t objects = 0;
    for (SObjectBase* o : m_aObjectList)
        if (o && o->GetObjectType() != OBJ_TYPE_PARTICLE)
            ++objects;
    n += WriteBigEndian32(file, objects);
    for (SObjectBase* o : m_aObjectList)
        if (o && o->GetObjectType() != OBJ_TYPE_PARTICLE) {
            n += WriteBigEndian32(file, o->GetObjectType());
            n += o->Store(file);
        }

    n += WriteBigEndian32(file, &m_fRealTimeOrigin);
    n += WriteBigEndian32(file, &m_fLastRealTime);
    n += WriteStateDouble(file, m_dClock);
    // The sound period and its timer are not saved.
    for (int i = 0; i < 7; ++i)
        n += WriteBigEndian32(file, &m_aPeriods[i]);
    n += WriteBigEndian32(file, &m_fAccumulator);
    for (int i = 0; i < 6; ++i)
        n += WriteBigEndian32(file, &m_aTimers[i]);
    n += WriteBigEndian32(file, &m_fCompression);
    n += WriteBigEndian32(file, (int32_t)m_nCurCompression);
    n += WriteBigEndian32(file, (int32_t)m_nReqCompression);
    n = WriteStateSize(file, n);

    n += WriteBigEndian32(file, (uint32_t)m_nAmmoProtoCnt);
    for (SProjectile* p = m_pAmmoProtos; p; p = p->GetNextProto()) {
        n += WriteBigEndian32(file, p->GetType());
        n += p->Store(file);
    }
    n = WriteStateSize(file, n);

    // Headers first: the reader makes every unit before any block refers to it.
    n += WriteBigEndian32(file, (uint32_t)m_nUnitCnt);
    for (int i = m_nUnitCnt - 1; i >= 0; --i) {
        WORLD_FATAL_IF(m_aUnitList[i] == 0);
        n += WriteUnitHeader(file, m_aUnitList[i]);
    }
    uint16_t delayedUnits = 0;
    for (SUnit* u = m_pDelayedUnits; u; u = u->GetDelayedLink())
        ++delayedUnits;
    n += WriteBigEndian16(file, &delayedUnits);
    for (SUnit* u = m_pDelayedUnits; u; u = u->GetDelayedLink()) {
        n += WriteUnitHeader(file, u);
        const float entry = u->GetDelayedEntryTime();
        n += WriteBigEndian32(file, &entry);
    }
    n = WriteStateSize(file, n);

    for (SPlot* plot : m_aAlignedPlots) {
        if (!plot) {
            n += WriteBigEndian32(file, (uint32_t)0);
            continue;
        }
        n += WriteBigEndian32(file, plot->GetType());
        n += plot->Store(file);
    }
    n = WriteStateSize(file, n);

    for (SSystem* chain : m_aAlignedSystems) {
        uint32_t count = 0;
        for (SSystem* s = chain; s; s = s->GetNext())
            ++count;
        n += WriteBigEndian32(file, count);
        int ignored = 0;
        count = 0;
        n += SUnit::StoreSystemList(chain, file, &ignored, &count);
    }
    n = WriteStateSize(file, n);

    for (const SSideInfo& side : g_aSideInfo) {
        n += WriteStateByte(file, (uint8_t)side.nAlignment);
        n += WriteStateByte(file, (uint8_t)side.nFriendlyAlignment);
        n += WriteBigEndian32(file, (uint32_t)(side.pCommander ? 1 : 0));
        if (side.pCommander)
            n += side.pCommander->Save(file);
    }
    n = WriteStateSize(file, n);

    n += WriteBigEndian32(file, (uint32_t)m_nGroupCnt);
    for (int i = m_nGroupCnt - 1; i >= 0; --i) {
        WORLD_FATAL_IF(m_aGroupList[i] == 0);
        n += m_aGroupList[i]->Save(file);
    }
    uint16_t delayedGroups = 0;
    for (SUnitGroup* g = m_pDelayedGroups; g; g = g->GetDelayedLink())
        ++delayedGroups;
    n += WriteBigEndian16(file, &delayedGroups);
    for (SUnitGroup* g = m_pDelayedGroups; g; g = g->GetDelayedLink()) {
        const float entry = g->GetDelayedEntryTime();
        n += WriteBigEndian32(file, &entry);
        n += g->Save(file);
    }
    n = WriteStateSize(file, n);

    for (int i = m_nUnitCnt - 1; i >= 0; --i) {
        n += m_aUnitList[i]->Store(file);
        n = WriteStateSize(file, n);
    }
    for (SUnit* u = m_pDelayedUnits; u; u = u->GetDelayedLink())
        n += u->Store(file);
    n += WriteBigEndian32(file, m_nPlacementSide);
    n += WriteBigEndian32(file, IdOfGroup(m_pLocalCommandGroup));
    n = WriteStateSize(file, n);

    for (int i = 0; i < WORLD_SIDE_MAX; ++i) {
        WORLD_FATAL_IF(m_aAlignedCommNets[i] != 0);
        n += WriteStateChars(file, m_aSideNames[i], (int)sizeof(m_aSideNames[i]));
        n += WriteBigEndian32(file, IdOfUnit(m_aUnitAlignments[i]));
        n += WriteBigEndian32(file, IdOfGroup(m_aGroupAlignments[i]));
    }
    n = WriteStateSize(file, n);

    uint32_t bases = 0;
    for (SBase* b = m_pBases; b; b = b->GetNext())
        ++bases;
    n += WriteBigEndian32(file, bases);
    for (SBase* b = m_pBases; b; b = b->GetNext())
        n += b->Store(file);
    n += WriteBigEndian32(file, (uint32_t)m_nMapNoteCnt);
    for (int i = 0; i < m_nMapNoteCnt; ++i) {
        const SMapNote& note = m_aMapNotes[i];
        n += WriteStateDouble(file, note.latitude);
        n += WriteStateDouble(file, note.longitude);
        const size_t length = strnlen(note.text, 255);
        n += WriteStateByte(file, (uint8_t)length);
        n += WriteStateBytes(file, note.text, (int)length);
    }
    return WriteStateSize(file, n);
}

int SWorld::Load(PFile* file)
{
    g_pWorld = this;
    UStateReadScope scope(file);
    const int n = LoadBlock(file);
    if (!scope.Failed() && !CheckLoadedLinks())
        STATE_READ_FAULT(file, "groups, members and alignments that do not name each other");
    if (!scope.Failed())
        return n;
    SeverLoadedLinks();
    LogPrintf("Saved world refused: %s\n", scope.GetError());
    return -1;
}

int SWorld::LoadBlock(PFile* file)
{
    // Every step below stops at the first fault: what is already made stays
    // in the world's tables and goes with the world.
#define LOAD_STOP_IF_FAILED()                                                                                \
    do {                                                                                                     \
        if (StateReadFailed(file))                                                                           \
            return -1;                                                                                       \
    } while (0)
#define LOAD_REFUSE(reason)                                                                                  \
    do {                                                                                                     \
        STATE_READ_FAULT(file, reason);                                                                      \
        return -1;                                                                                           \
    } while (0)

    int n = ReadBigEndian(file, &m_nFlags);
    n += ReadBigEndian(file, &m_fPlayerScale);
    n += ReadBigEndian(file, &m_fDetectionScale);
    n += ReadBigEndian(file, &m_fFireThreshold);
    n += ReadBigEndian(file, &m_fFireSpreadChance);
    n += ReadBigEndian(file, &m_nControllerSettingA);
    for (double* d : { &m_dOriginX, &m_dOriginY, &m_dOriginZ, &m_dMetresPerDegLon, &m_dMetresPerDegLat,
             &m_dOriginLon, &m_dOriginLat, &m_dRequestedLon, &m_dRequestedLat })
        n += ReadStateDouble(file, d);
    n += ReadStateChars(file, m_szScenarioName, (int)sizeof(m_szScenarioName));
    n += ReadStateChars(file, m_szScenarioPath, (int)sizeof(m_szScenarioPath));
    n += ReadBigEndian(file, &m_nControllerSettingB);
    n += ReadBigEndian(file, &m_fThermalLayerDepth);
    LOAD_STOP_IF_FAILED();
    if (!Finite({ m_fPlayerScale, m_fDetectionScale, m_fFireThreshold, m_fFireSpreadChance,
            m_fThermalLayerDepth }))
        LOAD_REFUSE("world settings not finite");
    for (double d : { m_dOriginX, m_dOriginY, m_dOriginZ, m_dMetresPerDegLon, m_dMetresPerDegLat,
             m_dOriginLon, m_dOriginLat, m_dRequestedLon, m_dRequestedLat })
        if (!std::isfinite(d))
            LOAD_REFUSE("world origin not finite");
    if (!(m_dMetresPerDegLon > 0.0) || !(m_dMetresPerDegLat > 0.0))
        LOAD_REFUSE("world scale not positive");

    uint32_t marker = 0;
    n += ReadBigEndian(file, &marker);
    if (marker > 1)
        LOAD_REFUSE("environment marker");
    if (marker) {
        // The loaded world brings its own environment; the mission's
        // previous one goes.
        delete g_pEnviroMgr;
        g_pEnviroMgr = CreateEnviroMgr();
        g_pEnviroMgr->LoadTerrainRegions();
        const int read = g_pEnviroMgr->Load(*file);
        LOAD_STOP_IF_FAILED();
        n += read;
    }

    uint32_t objects = 0;
    n += ReadBigEndian(file, &objects);
    if (objects > (uint32_t)WORLD_OBJECT_MAX || CountExceedsBytesLeft(file, objects, 4))
        LOAD_REFUSE("object count");
    for (uint32_t i = 0; i < objects; ++i) {
        uint32_t type = 0;
        n += ReadBigEndian(file, &type);
        LOAD_STOP_IF_FAILED();
        SObjectBase* o = type == OBJ_TYPE_PARTICLE ? nullptr : SObjectBase::Create(type);
        if (!o)
            LOAD_REFUSE("m_aObjectList[i] == 0");
        m_aObjectList[i] = o;
        const int read = o->Load(file);
        LOAD_STOP_IF_FAILED();
        n += read;
    }

    n += ReadBigEndian(file, &m_fRealTimeOrigin);
    n += ReadBigEndian(file, &m_fLastRealTime);
    n += ReadStateDouble(file, &m_dClock);
    for (int i = 0; i < 7; ++i)
        n += ReadBigEndian(file, &m_aPeriods[i]);
    n += ReadBigEndian(file, &m_fAccumulator);
    for (int i = 0; i < 6; ++i)
        n += ReadBigEndian(file, &m_aTimers[i]);
    n += ReadBigEndian(file, &m_fCompression);
    int32_t current = 0, requested = 0;
    n += ReadBigEndian(file, &current);
    n += ReadBigEndian(file, &requested);
    n = STATE_READ_SIZE(file, n);
    LOAD_STOP_IF_FAILED();
    if (!std::isfinite(m_dClock)
        || !Finite({ m_fRealTimeOrigin, m_fLastRealTime, m_fAccumulator, m_fCompression }))
        LOAD_REFUSE("world clock not finite");
    for (int i = 0; i < 7; ++i)
        if (!std::isfinite(m_aPeriods[i]) || !(m_aPeriods[i] > 0.0f))
            LOAD_REFUSE("world period not positive");
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(m_aTimers[i]))
            LOAD_REFUSE("world timer not finite");
    if (current < 0 || requested < 0 || current > 65536 || requested > 65536 || m_fAccumulator < 0.0f)
        LOAD_REFUSE("world compression");
    m_nCurCompression = current;
    m_nReqCompression = requested;
    // The saved real-time stamp belongs to another run of the program: the
    // first frame after the load starts from now, never from the past.
    SyncRealTime();
    m_fLastChangeTime = 0.0f;
    delete m_pAIFactory;
    m_pAIFactory = CreateAIFactory();

    uint32_t protos = 0;
    n += ReadBigEndian(file, &protos);
    if (CountExceedsBytesLeft(file, protos, 4))
        LOAD_REFUSE("prototype count");
    for (uint32_t i = 0; i < protos; ++i) {
        uint32_t type = 0;
        n += ReadBigEndian(file, &type);
        LOAD_STOP_IF_FAILED();
        SProjectile* p = CreateProjectile(type);
        if (!p)
            LOAD_REFUSE("pProjectile == 0");
        AddAmmoProto(p);
        const int read = p->Load(file);
        LOAD_STOP_IF_FAILED();
        n += read;
    }
    n = STATE_READ_SIZE(file, n);
    LOAD_STOP_IF_FAILED();

    // Every unit made here keeps the id it was saved with, and the units
    // created after the load (the torpedoes fired from then on) take ids
    // above all of them: two units of one id in the table would be taken for
    // each other, and one of them deleted while the world still runs it. (A
    // unit in the table shares its id with the delayed prototype it is the
    // clone of.)
    std::unordered_set<int32_t> tableIds, delayedIds;
    const auto makeUnit = [&](SUnit** out, std::unordered_set<int32_t>& ids) {
        uint32_t type = 0, flags = 0;
        int32_t id = 0;
        char name[64], shortName[32];
        n += ReadBigEndian(file, &type);
        n += ReadBigEndian(file, &flags);
        n += ReadBigEndian(file, &id);
        n += ReadStateChars(file, name, (int)sizeof(name));
        n += ReadStateChars(file, shortName, (int)sizeof(shortName));
        *out = nullptr;
        if (StateReadFailed(file))
            return false;
        const uint32_t category = type & UNIT_CAT_MASK;
        if (category < UNIT_CAT_SHIP || category > UNIT_CAT_ORDNANCE || id <= 0) {
            STATE_READ_FAULT(file, "unit header");
            return false;
        }
        if (!ids.insert(id).second) {
            STATE_READ_FAULT(file, "two units with one id");
            return false;
        }
        *out = CreateUnit(type, id, name, shortName, flags);
        if (!*out)
            STATE_READ_FAULT(file, "unit not made");
        else
            NoteUnitId(id);
        return *out != nullptr;
    };
    uint32_t units = 0;
    n += ReadBigEndian(file, &units);
    if (units > (uint32_t)WORLD_UNIT_MAX || CountExceedsBytesLeft(file, units, kUnitHeaderSize))
        LOAD_REFUSE("unit count");
    m_nUnitCnt = (int)units;
    NoteUnitTableChanged();
    for (int i = m_nUnitCnt - 1; i >= 0; --i)
        if (!makeUnit(&m_aUnitList[i], tableIds)) {
            // The list keeps only the units made (those above i), moved to its
            // start, so that the world can delete them.
            const int made = m_nUnitCnt - 1 - i;
            for (int j = 0; j < made; ++j)
                m_aUnitList[j] = m_aUnitList[i + 1 + j];
            for (int j = made; j < m_nUnitCnt; ++j)
                m_aUnitList[j] = nullptr;
            m_nUnitCnt = made;
            return -1;
        }
    uint16_t delayedUnits = 0;
    n += ReadBigEndian16(file, &delayedUnits);
    if (CountExceedsBytesLeft(file, delayedUnits, kUnitHeaderSize + 4))
        LOAD_REFUSE("delayed unit count");
    SUnit* delayedList[WORLD_UNIT_MAX * 2] = {};
    const int delayedCount = delayedUnits;
    if (delayedCount > WORLD_UNIT_MAX * 2)
        LOAD_REFUSE("delayed unit count");
    for (int i = 0; i < delayedCount; ++i) {
        SUnit* u = nullptr;
        if (!makeUnit(&u, delayedIds))
            return -1;
        float entry = 0.0f;
        n += ReadBigEndian(file, &entry);
        if (!std::isfinite(entry)) {
            delete u;
            LOAD_REFUSE("delayed unit entry time");
        }
        u->SetDelayedEntryTime(entry);
        if (!QueueBehindLast(&m_pDelayedUnits, u))
            InsertDelayedUnit(u);
        NoteUnitId(u->GetID());
        delayedList[i] = u;
    }
    n = STATE_READ_SIZE(file, n);
    LOAD_STOP_IF_FAILED();

    for (int a = 0; a < WORLD_SIDE_MAX; ++a) {
        uint32_t type = 0;
        n += ReadBigEndian(file, &type);
        LOAD_STOP_IF_FAILED();
        if (type == 0)
            continue;
        if (type != kPlotSystemType)
            LOAD_REFUSE("m_aAlignedPlots[i] == 0");
        SSystem* s = CreateSystem(type, nullptr, 0);
        if (!s)
            LOAD_REFUSE("m_aAlignedPlots[i] == 0");
        m_aAlignedPlots[a] = static_cast<SPlot*>(s);
        const int read = s->Load(file);
        LOAD_STOP_IF_FAILED();
        n += read;
    }
    n = STATE_READ_SIZE(file, n);
    LOAD_STOP_IF_FAILED();

    for (int a = 0; a < WORLD_SIDE_MAX; ++a) {
        uint32_t count = 0;
        n += ReadBigEndian(file, &count);
        if (CountExceedsBytesLeft(file, count, 8))
            LOAD_REFUSE("aligned system count");
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t type = 0;
            n += ReadBigEndian(file, &type);
            LOAD_STOP_IF_FAILED();
            // Only kinds some maker knows: the factory ends the program on
            // any other.
            // (30 and 40 have makers for the engine's own use that no world
            // makes.)
            SSystem* s = type == kPlotSystemType || type == 30 || type == 40 || !SSystem::HasType(type)
                ? nullptr
                : CreateSystem(type, nullptr, 0);
            if (!s)
                LOAD_REFUSE("pSystem == 0");
            if (!m_aAlignedSystems[a])
                m_aAlignedSystems[a] = s;
            else
                m_aAlignedSystems[a]->AppendToChain(s);
            const int read = s->Load(file);
            LOAD_STOP_IF_FAILED();
            n += read;
        }
    }
    n = STATE_READ_SIZE(file, n);
    LOAD_STOP_IF_FAILED();

    for (int i = 0; i < WORLD_SIDE_MAX; ++i) {
        SSideInfo& side = g_aSideInfo[i];
        uint8_t alignment = 0, friendly = 0;
        uint32_t commander = 0;
        n += ReadStateByte(file, &alignment);
        n += ReadStateByte(file, &friendly);
        n += ReadBigEndian(file, &commander);
        LOAD_STOP_IF_FAILED();
        if (alignment >= WORLD_SIDE_MAX || friendly >= WORLD_SIDE_MAX || commander > 1)
            LOAD_REFUSE("side table");
        side.nAlignment = alignment;
        side.nFriendlyAlignment = friendly;
        if (!commander)
            continue;
        AIObject* made
            = m_pAIFactory ? m_pAIFactory->CreateSideCommander(nullptr, nullptr, alignment) : nullptr;
        if (!made)
            LOAD_REFUSE("(pSideCmdr==NULL)");
        delete side.pCommander;
        side.pCommander = made;
        const int read = made->Load(file);
        LOAD_STOP_IF_FAILED();
        n += read;
    }
    n = STATE_READ_SIZE(file, n);
    LOAD_STOP_IF_FAILED();

    uint32_t groups = 0;
    n += ReadBigEndian(file, &groups);
    if (groups > (uint32_t)WORLD_GROUP_MAX || CountExceedsBytesLeft(file, groups, 4))
        LOAD_REFUSE("group count");
    for (int i = (int)groups - 1; i >= 0; --i) {
        SUnitGroup* g = new SUnitGroup();
        m_aGroupList[m_nGroupCnt++] = g;
        const int read = g->Load(file);
        LOAD_STOP_IF_FAILED();
        n += read;
    }
    // Read from the last to the first: put them back in their saved order.
    for (int i = 0, j = m_nGroupCnt - 1; i < j; ++i, --j)
        std::swap(m_aGroupList[i], m_aGroupList[j]);
    uint16_t delayedGroups = 0;
    n += ReadBigEndian16(file, &delayedGroups);
    if (CountExceedsBytesLeft(file, delayedGroups, 8))
        LOAD_REFUSE("delayed group count");
    for (int i = 0; i < delayedGroups; ++i) {
        float entry = 0.0f;
        n += ReadBigEndian(file, &entry);
        LOAD_STOP_IF_FAILED();
        if (!std::isfinite(entry))
            LOAD_REFUSE("delayed group entry time");
        SUnitGroup* g = new SUnitGroup();
        g->SetDelayedEntryTime(entry);
        if (!QueueBehindLast(&m_pDelayedGroups, g))
            InsertDelayedGroup(g);
        const int read = g->Load(file);
        LOAD_STOP_IF_FAILED();
        n += read;
    }
    n = STATE_READ_SIZE(file, n);
    LOAD_STOP_IF_FAILED();

    // A unit's block must be the unit its header made.
    const auto loadUnit = [&](SUnit* u) {
        const int32_t id = u->GetID();
        const uint32_t type = u->m_uType;
        const int read = u->Load(file);
        if (!StateReadFailed(file) && (u->GetID() != id || u->m_uType != type))
            STATE_READ_FAULT(file, "unit block of another unit");
        return read;
    };
    for (int i = m_nUnitCnt - 1; i >= 0; --i) {
        const int read = loadUnit(m_aUnitList[i]);
        LOAD_STOP_IF_FAILED();
        n += read;
        n = STATE_READ_SIZE(file, n);
        LOAD_STOP_IF_FAILED();
        SendToTopHandler(this, EVENT_UNIT_ADDED, (intptr_t)i);
    }
    for (int i = 0; i < delayedCount; ++i) {
        const int read = loadUnit(delayedList[i]);
        LOAD_STOP_IF_FAILED();
        n += read;
    }
    uint32_t localGroup = 0;
    n += ReadBigEndian(file, &m_nPlacementSide);
    n += ReadBigEndian(file, &localGroup);
    n = STATE_READ_SIZE(file, n);
    LOAD_STOP_IF_FAILED();
    if (localGroup) {
        m_pLocalCommandGroup = FindGroup((int32_t)localGroup);
        if (!m_pLocalCommandGroup)
            LOAD_REFUSE("n && ! m_pLocalCommandGroup");
    }

    for (int i = 0; i < WORLD_SIDE_MAX; ++i) {
        int32_t unitId = 0, groupId = 0;
        n += ReadStateChars(file, m_aSideNames[i], (int)sizeof(m_aSideNames[i]));
        n += ReadBigEndian(file, &unitId);
        n += ReadBigEndian(file, &groupId);
        LOAD_STOP_IF_FAILED();
        if (unitId) {
            NoteHearersChanged();
            m_aUnitAlignments[i] = FindUnit(unitId);
            if (!m_aUnitAlignments[i])
                m_aUnitAlignments[i] = FindDelayedUnit(unitId);
            if (!m_aUnitAlignments[i])
                LOAD_REFUSE("n && ! m_aUnitAlignments[i]");
        }
        if (groupId) {
            m_aGroupAlignments[i] = FindGroup(groupId);
            if (!m_aGroupAlignments[i])
                LOAD_REFUSE("n && ! m_aGroupAlignments[i]");
        }
    }
    n = STATE_READ_SIZE(file, n);
    LOAD_STOP_IF_FAILED();

    uint32_t bases = 0;
    n += ReadBigEndian(file, &bases);
    if (CountExceedsBytesLeft(file, bases, kBaseBlockSize))
        LOAD_REFUSE("base count");
    for (uint32_t i = 0; i < bases; ++i) {
        SBase* b = CreateBase();
        AddBase(b);
        const int read = b->Load(file);
        LOAD_STOP_IF_FAILED();
        n += read;
    }
    uint32_t notes = 0;
    n += ReadBigEndian(file, &notes);
    if (notes > (uint32_t)WORLD_MAP_NOTE_MAX || CountExceedsBytesLeft(file, notes, 17))
        LOAD_REFUSE("map note count");
    m_nMapNoteCnt = 0;
    for (uint32_t i = 0; i < notes; ++i) {
        SMapNote& note = m_aMapNotes[i];
        uint8_t length = 0;
        n += ReadStateDouble(file, &note.latitude);
        n += ReadStateDouble(file, &note.longitude);
        n += ReadStateByte(file, &length);
        n += ReadStateBytes(file, note.text, length);
        note.text[length] = '\0';
        LOAD_STOP_IF_FAILED();
        if (!std::isfinite(note.latitude) || !std::isfinite(note.longitude))
            LOAD_REFUSE("map note position");
        if (std::memchr(note.text, 0, length))
            LOAD_REFUSE("map note text shorter than its length");
        m_nMapNoteCnt = (int)i + 1;
    }
    n = STATE_READ_SIZE(file, n);
    LOAD_STOP_IF_FAILED();
    return n;
#undef LOAD_STOP_IF_FAILED
#undef LOAD_REFUSE
}
