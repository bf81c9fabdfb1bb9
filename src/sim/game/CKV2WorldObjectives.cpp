// The kill ledger, the objectives' judgement and the mission's outcome.

#include "sim/game/CKV2World.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UString.h"
#include "sim/app/CKV2Sim.h"
#include "sim/game/CResults.h"
#include "sim/game/CUnitDB.h"
#include "systems/SSystem.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "wwii/WWIISCodes.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

// Enemies this close to the player at the end decide the outcome (40 km).
constexpr float OUTCOME_RANGE_TEST = 20.0f; // distance x 0.0005
// Divisor that turns a body's mass in kilograms into short tons; TonsOf drops the fraction
// afterwards.
constexpr float SHORT_TON_KG = 907.2f;

// Only these two categories earn tonnage when sunk; EvaluateObjectives asks this before it adds a
// kill to the sums.
bool IsShipOrSub(uint32_t category)
{
    return category == UNIT_CAT_SHIP || category == UNIT_CAT_SUBMARINE;
}

// Decides which sum a sinking goes to: these three types count as merchant tonnage, and a ship or
// submarine of another type counts as warship tonnage.
bool IsCargoType(uint32_t type)
{
    return type == UNIT_TYPE_REPLENISHMENT || type == UNIT_TYPE_MERCHANT || type == UNIT_TYPE_TANKER;
}

// Whole short tons of a body's displacement (kg), toward zero.
float TonsOf(const SUnit* unit)
{
    // A unit without a physics body weighs 0. With one, 769000 kg / 907.2 is 847.66, which is
    // booked as 847 tons.
    const SObject* body = unit->GetPhysicsObject();
    const float tons = body ? body->GetMass() / SHORT_TON_KG : 0.0f;
    return tons > 0.0f ? std::trunc(tons) : 0.0f;
}

// The weight of a unit near the player at the end of the mission.
int OutcomeWeight(const SUnit* unit)
{
    // The type is looked at first and the category only for types not named here, so a carrier
    // weighs 6 and not the 2 of an ordinary ship. Merchants and tankers return 0 at once; without
    // their case they would fall through to the ship category and weigh 2.
    switch (unit->GetType()) {
    case UNIT_TYPE_BATTLESHIP:
    case UNIT_TYPE_BATTLECRUISER:
        return 8;
    case UNIT_TYPE_CARRIER:
        return 6;
    case UNIT_TYPE_CRUISER:
        return 4;
    case UNIT_TYPE_LT_CRUISER:
        return 3;
    case UNIT_TYPE_MERCHANT:
    case UNIT_TYPE_TANKER:
        return 0;
    default:
        break;
    }
    switch (unit->GetCategory()) {
    case UNIT_CAT_SHIP:
        return 2;
    case UNIT_CAT_SUBMARINE:
    case UNIT_CAT_AIRCRAFT:
    case UNIT_CAT_EMPLACEMENT:
        return 1;
    default:
        return 0;
    }
}

} // namespace

// Running sums of one EvaluateObjectives pass, started from zero each time. The counts come from
// CountKill and leave aircraft out; the tonnages come from the player's kills of ships and
// submarines.
struct CKV2World::Tally
{
    int own = 0;
    int enemy = 0;
    // Own losses count whatever caused them, while enemyKilled below takes only the player's
    // kills.
    int ownLost = 0;
    int enemyKilled = 0;
    // Net tonnages: sinking a neutral lowers them, so they can drop below zero. total is kept as
    // the sum of the other two.
    float merchant = 0.0f;
    float warship = 0.0f;
    float total = 0.0f;
};

// Frees only the owned record. The unit belongs to the world and the next entry to the list, so
// whoever deletes an entry must have taken m_pNext first.
UnitResultRecord::~UnitResultRecord()
{
    delete m_pRecord;
}

// ---- The ledger ------------------------------------------------------------------

UnitResultRecord* CKV2World::FindUnitResult(SUnit* unit) const
{
    // Entries of units that have left the world hold a null m_pUnit, so without this test a null
    // argument would match the first of them.
    if (!unit)
        return nullptr;
    for (UnitResultRecord* e = m_pUnitResults; e; e = e->m_pNext)
        if (e->m_pUnit == unit)
            return e;
    return nullptr;
}

// Appends at the tail, so the ledger stays in the order of first hits. The ledger owns the entry
// from here on and ClearUnitResults deletes it. An entry already in the list must not be passed
// again: clearing its link would cut off the entries behind it.
void CKV2World::AddUnitResult(UnitResultRecord* entry)
{
    entry->m_pNext = nullptr;
    UnitResultRecord** tail = &m_pUnitResults;
    while (*tail)
        tail = &(*tail)->m_pNext;
    *tail = entry;
}

void CKV2World::ClearUnitResults()
{
    // The next pointer is read before the delete because it lives in the entry. The head ends up
    // null, so the ledger can be filled or cleared again at once.
    while (m_pUnitResults) {
        UnitResultRecord* next = m_pUnitResults->m_pNext;
        delete m_pUnitResults;
        m_pUnitResults = next;
    }
}

// Books one hit: finds or creates the unit's entry, settles whose kill it is if the unit is dead,
// then refreshes the entry from the unit and adds the damage and flags. Returns all flags gathered
// so far, or 0 for a null unit.
uint32_t CKV2World::RecordHit(SUnit* unit, uint32_t flags, float damage)
{
    if (!unit)
        return 0;
    UnitResultRecord* entry = FindUnitResult(unit);
    if (!entry) {
        entry = new UnitResultRecord;
        AddUnitResult(entry);
    }
    // A kill is booked once: a later report on a unit another sank does not
    // turn it into the player's.
    if (entry->m_uFlags & (LEDGER_KILLED_BY_PLAYER | LEDGER_KILLED_BY_OTHER)) {
        // Only the kill bits are dropped; the hit bits and the damage of the late report are still
        // added below.
        flags &= ~(LEDGER_KILLED_BY_PLAYER | LEDGER_KILLED_BY_OTHER);
    } else if (unit->GetIntegrity() <= 0.0f) {
        // Half the damage or more is the player's kill, whoever fired last.
        if ((flags & LEDGER_KILLED_BY_OTHER) && entry->m_fDamage >= 0.5f)
            flags &= ~LEDGER_KILLED_BY_OTHER;
        // A dead unit without a valid claim by another goes to the player. The damage tested above
        // is what earlier calls booked, as this call's share is added later: with 0.6 already
        // booked, a kill reported for another becomes the player's, with 0.3 it stays the other's.
        if (!(flags & LEDGER_KILLED_BY_OTHER))
            flags |= LEDGER_KILLED_BY_PLAYER;
    }
    // Type, side and health are copied at each hit so that the entry can still be judged after the
    // unit is gone.
    entry->m_pUnit = unit;
    entry->m_uType = unit->GetType();
    entry->m_nSide = unit->GetAlignment();
    // One NaN or infinity would stay in the sum for good and spoil the half-damage test for this
    // unit.
    if (std::isfinite(damage))
        entry->m_fDamage += damage;
    entry->m_uFlags |= flags;
    entry->m_fHealth = unit->GetIntegrity();
    return entry->m_uFlags;
}

// Takes a snapshot of a unit as a results record. Health has to be set before the killer part,
// which looks at it. withClass adds the class number and nation, which means opening the unit
// database, so the frequent evaluation without writing passes false.
void CKV2World::FillUnitRecord(SUnit* unit, ResultsUnitRecord& record, bool withClass)
{
    // EvaluateObjectives uses one record for all units, so whatever the previous unit left must go
    // first.
    record.Reset();
    const int32_t P = GetPlayerUnit() ? GetPlayerUnit()->GetAlignment() : 0;
    record.SetHealth(unit->GetIntegrity());
    const int32_t side = unit->GetAlignment();
    record.m_uSide = (uint8_t)side;
    if (withClass) {
        int nation = 0;
        record.m_uDBNumber = LookupUnitClass(unit, nation);
        record.m_uNation = (uint8_t)nation;
    }
    const SObject* body = unit->GetPhysicsObject();
    record.SetTonnage(body ? body->GetMass() : 0.0f);
    record.m_uCategory = unit->GetCategory();
    record.m_uType = unit->GetType();
    if (SObject* b = unit->GetPhysicsObject()) {
        SGeoPosition position;
        b->GetGeoPosition(position, false);
        record.m_fLongitude = (float)position.GetLongitude();
        record.m_fLatitude = (float)position.GetLatitude();
    }
    record.SetName(unit->GetName());
    if (side == P)
        record.m_uFlags |= RESULTS_FLAG_OWN_SIDE;
    else if (side == UNIT_ALIGN_NEUTRAL)
        record.m_uFlags |= RESULTS_FLAG_NEUTRAL;
    // A killer is named only for a dead unit. If the killer is still linked, its own name and side
    // are used, otherwise those the unit had stored, with a negative side turned into 0.
    if (record.m_uHealth == 0) {
        if (unit->m_pKiller) {
            record.SetKillerName(unit->m_pKiller->GetName());
            record.m_nKillerSide = unit->m_pKiller->GetAlignment();
        } else {
            record.SetKillerName(unit->m_sKillerName.GetString());
            record.m_nKillerSide = unit->m_nKillerAlignment < 0 ? 0 : unit->m_nKillerAlignment;
        }
    }
    // Propulsion and maneuver are single systems and may be null; the others are heads of linked
    // lists. The singles go in first, so they are not the ones lost when the record is full.
    SSystem* singles[] = { unit->m_pPropulsion, unit->m_pManeuver };
    SSystem* lists[]
        = { unit->m_pRadios, unit->m_pSensors, unit->m_pAmmoStores, unit->m_pWeapons, unit->m_pDirectors };
    auto add = [&record](const SSystem* s) {
        // The record has a fixed number of system entries; systems beyond it are left out.
        if (record.m_uSystemCnt >= RESULTS_SYSTEM_MAX)
            return;
        ResultsSystemEntry entry;
        entry.Set(*s);
        record.AddSystem(entry);
    };
    for (SSystem* s : singles)
        if (s)
            add(s);
    for (SSystem* first : lists)
        for (SSystem* s = first; s; s = s->GetNext())
            add(s);
}

// Freezes a ledger unit's last state in an owned record, so that later evaluations can count it
// without the unit. It must run while the unit can still be read. Units not in the ledger are
// ignored.
void CKV2World::RecordRemoval(SUnit* unit)
{
    UnitResultRecord* entry = FindUnitResult(unit);
    if (!entry)
        return;
    // From here on FindUnitResult no longer finds the entry, so a second call for the same unit
    // does nothing, and the evaluation takes the entry from its record.
    entry->m_pUnit = nullptr;
    delete entry->m_pRecord;
    entry->m_pRecord = new ResultsUnitRecord;
    FillUnitRecord(unit, *entry->m_pRecord, true);
    // Judged by the health at the last booked hit. A unit last hit at 0.3 goes to the else branch
    // and gets neither the killed nor the damaged flag.
    if (entry->m_fHealth <= 0.0f) {
        if (entry->m_uFlags & LEDGER_KILLED_BY_PLAYER)
            entry->m_pRecord->m_uFlags |= RESULTS_FLAG_KILLED;
        else if (entry->m_uFlags & (LEDGER_HIT_A | LEDGER_HIT_B | LEDGER_HIT_C))
            entry->m_pRecord->m_uFlags |= RESULTS_FLAG_DAMAGED;
    } else {
        // Only a dead unit keeps a killer.
        entry->m_pRecord->m_nKillerSide = 0;
        entry->m_pRecord->SetKillerName("");
    }
}

int CKV2World::NationOf(const char* origin)
{
    return CUnitDB::NationOfOrigin(origin);
}

// Finds the class number in the database of the unit's nation. Each failure returns 0 and leaves
// nation as the caller set it, so callers start it at 0. The database is opened anew on each call,
// which is why evaluations that write nothing avoid it.
uint16_t CKV2World::LookupUnitClass(SUnit* unit, int& nation)
{
    if (!unit)
        return 0;
    const int found = NationOf(unit->m_szOrigin);
    if (found == 0)
        return 0;
    CUnitDB db;
    if (!db.OpenDB(found))
        return 0;
    unsigned number = 0;
    if (!db.FindClassIndex(UString(unit->GetName()), UString(unit->m_szClass), number))
        return 0;
    nation = found;
    return (uint16_t)number;
}

// True when no member of the group or of its child groups, at any depth, has integrity left. A
// null group is not destroyed, while a group with no members and no children is.
bool CKV2World::IsGroupDestroyed(SUnitGroup* group)
{
    if (!group)
        return false;
    for (SUnit* u = group->GetFirstMember(); u; u = u->GetGroupSibling())
        if (u->GetIntegrity() > 0.0f)
            return false;
    for (SUnitGroup* g = group->GetFirstChild(); g; g = g->GetNextSibling())
        if (!IsGroupDestroyed(g))
            return false;
    return true;
}

// Sets the health to 0 in the results records only; the units in the world are untouched. With a
// unit given, side and typeCode are ignored. Without one, records of sides other than the given
// side are marked, all of them when typeCode is 0.
void CKV2World::MarkDestroyed(int32_t side, uint32_t typeCode, SUnit* unit)
{
    if (!m_pResults)
        return;
    const char* name = unit ? unit->GetName() : nullptr;
    for (int i = 0; i < m_pResults->m_nUnitCnt; ++i) {
        ResultsUnitRecord& r = m_pResults->m_aUnits[i];
        if (unit) {
            // The record of that unit: by its name and type among the entries.
            if (r.m_uType == unit->GetType() && std::strncmp(r.m_szName, name, RESULTS_NAME_LENGTH - 1) == 0)
                r.m_uHealth = 0;
            // The search does not stop at a match, so records sharing both name and type are all
            // marked.
            continue;
        }
        if ((int32_t)r.m_uSide != side && (typeCode == 0 || r.m_uType == typeCode))
            r.m_uHealth = 0;
    }
}

// ---- Evaluation ------------------------------------------------------------------

void CKV2World::CountKill(const ResultsUnitRecord& r, uint32_t ledgerFlags, int32_t P, int32_t E, Tally& t)
{
    (void)ledgerFlags;
    // Aircraft stay out of the tally, and neutrals count on neither side. An enemy sunk by someone
    // else raises enemy but not enemyKilled: of 10 enemies with 4 sunk by the player and 2 by
    // others, the objective sees 4 of 10.
    const bool aircraft = r.m_uCategory == UNIT_CAT_AIRCRAFT;
    const int32_t side = r.m_uSide;
    if (!aircraft) {
        if (side == P) {
            ++t.own;
            if (r.m_uHealth == 0)
                ++t.ownLost;
        } else if (side == E) {
            ++t.enemy;
            if (r.m_uHealth == 0 && (r.m_uFlags & RESULTS_FLAG_KILLED))
                ++t.enemyKilled;
        }
    }
}

// Tallies the units in the world, then those that left it, then judges each objective against the
// sums. Mode 0 records the judgement as it is, 1 records primary objectives as achieved, 2 all of
// them. write fills the full record with units, classes and objectives and, unless held back,
// writes the file.
bool CKV2World::EvaluateObjectives(int32_t mode, bool write)
{
    // One record for the mission, rebuilt in place: the evaluation runs every
    // 3 s and the record is a quarter of a megabyte.
    if (!m_pResults)
        m_pResults = new CResults;
    else
        *m_pResults = CResults();
    CResults& results = *m_pResults;
    SUnit* player = GetPlayerUnit();
    const int32_t P = player ? player->GetAlignment() : 0;
    const int32_t E = P == UNIT_ALIGN_ALLIES ? UNIT_ALIGN_AXIS : UNIT_ALIGN_ALLIES;
    Tally t;

    // Sinking a neutral or a unit of the player's side costs tonnage. For an Allied or Axis
    // player, an enemy tanker of 8000 tons and a neutral merchant of 3000 leave 5000 in both
    // merchant and total.
    auto addTonnage = [&t, P](uint32_t type, int32_t side, float tons) {
        if (side == UNIT_ALIGN_NEUTRAL)
            tons = -tons;
        if (side == P)
            tons = -tons;
        if (IsCargoType(type))
            t.merchant += tons;
        else
            t.warship += tons;
        t.total += tons;
    };

    ResultsUnitRecord record;
    for (int i = 0; i < WORLD_UNIT_MAX; ++i) {
        SUnit* unit = GetUnit(i);
        // Ordnance in flight or in the water sits in the same unit slots but is no unit to be
        // counted.
        if (!unit || unit->GetCategory() == UNIT_CAT_ORDNANCE)
            continue;
        FillUnitRecord(unit, record, write);
        const UnitResultRecord* entry = FindUnitResult(unit);
        const uint32_t ledger = entry ? entry->m_uFlags : 0;
        if (record.m_uHealth == 0) {
            if (ledger & LEDGER_KILLED_BY_PLAYER) {
                record.m_uFlags |= RESULTS_FLAG_KILLED;
                if (IsShipOrSub(record.m_uCategory))
                    addTonnage(record.m_uType, record.m_uSide, TonsOf(unit));
            } else if (ledger & (LEDGER_HIT_A | LEDGER_HIT_B | LEDGER_HIT_C)) {
                record.m_uFlags |= RESULTS_FLAG_DAMAGED;
            }
        }
        // Must follow the flags set above, because the tally recognises the player's kill by
        // RESULTS_FLAG_KILLED in the record.
        CountKill(record, ledger, P, E, t);
        if (write)
            results.AddUnit(record, unit == player);
    }

    for (UnitResultRecord* e = m_pUnitResults; e; e = e->m_pNext) {
        // An entry that still has its unit was counted in the loop above and would count twice
        // here; one without a record has nothing to count.
        if (e->m_pUnit || !e->m_pRecord)
            continue;
        const ResultsUnitRecord& r = *e->m_pRecord;
        // The body is gone, so the tonnage kept in the record is used instead of TonsOf.
        if (r.m_uHealth == 0 && (r.m_uFlags & RESULTS_FLAG_KILLED) && IsShipOrSub(r.m_uCategory))
            addTonnage(r.m_uType, r.m_uSide, (float)r.m_uTonnage);
        CountKill(r, e->m_uFlags, P, E, t);
        // Departed aircraft are added even when nothing is written, because the aircraft
        // objectives below count them in results.
        if ((write || r.m_uCategory == UNIT_CAT_AIRCRAFT) && results.m_nUnitCnt < RESULTS_UNIT_MAX)
            results.AddUnit(r, false);
    }

    if (write) {
        results.m_fMerchantTonnage = t.merchant;
        results.m_fWarshipTonnage = t.warship;
    }

    bool justAchieved = false;
    for (int i = 0; i < m_nObjectiveCnt; ++i) {
        WWIISObjective& o = m_aObjectives[i];
        // Hidden objectives are neither judged nor recorded, and their met state is left alone.
        if (o.m_bHidden)
            continue;
        ResultsObjective r;
        r.m_uType = (uint8_t)o.m_nKind;
        // The place in the scenario's list is stored, since skipped objectives make the order in
        // the record differ from it.
        r.m_uIndex = (uint8_t)i;
        r.m_uScore = (uint8_t)o.m_nScore;
        r.m_uPrimary = o.m_bPrimary ? 1 : 0;
        const int32_t required = o.GetPercentage();
        // Has to be read before m_bMet is overwritten further down.
        const bool before = o.m_bMet;
        bool achieved = false;
        int value = 0;
        // Packs a unit's nation and class into one number: nation 2 with class 37 gives
        // 0x02000025. It yields 0 when nothing is written, which spares the database lookup.
        auto classWord = [this, write](SUnit* unit) -> int32_t {
            if (!write || !unit)
                return 0;
            int nation = 0;
            const uint16_t number = LookupUnitClass(unit, nation);
            return (int32_t)(((uint32_t)nation << 24) + number);
        };
        switch (o.m_nKind) {
        case OBJECTIVE_SURVIVE:
            // Whole percent, rounded down: with 1 of 8 lost, 7 * 100 / 8 is 87, which fails a
            // required 90. With no own units the value is 100, which also avoids dividing by zero.
            value = t.own > 0 ? (t.own - t.ownLost) * 100 / t.own : 100;
            achieved = value >= required;
            r.m_nParam2 = required;
            break;
        case OBJECTIVE_SURVIVE_TYPE:
            value = SurvivalPercentByType(P, o.m_pUnit.GetCode(), false);
            achieved = value >= required;
            r.m_nParam1 = (int32_t)o.m_pUnit.GetCode();
            r.m_nParam2 = required;
            break;
        case OBJECTIVE_SURVIVE_UNIT: {
            // A unit that cannot be found counts as not having survived.
            SUnit* unit = o.m_pUnit.GetUnit();
            achieved = unit && unit->GetIntegrity() > 0.0f;
            r.m_nParam1 = classWord(unit);
            break;
        }
        case OBJECTIVE_DESTROY:
            // Same rounding: 3 of 7 gives 42. With no enemy in the tally the value is 100, so the
            // objective is met.
            value = t.enemy > 0 ? t.enemyKilled * 100 / t.enemy : 100;
            achieved = value >= required;
            r.m_nParam2 = required;
            break;
        case OBJECTIVE_DESTROY_TYPE: {
            const uint32_t type = o.m_pUnit.GetCode();
            value = IsAircraftTypeCode(type) ? results.AircraftTypeCount(E, type, false)
                                             : 100 - SurvivalPercentByType(P, type, true);
            achieved = value >= required;
            r.m_nParam1 = (int32_t)type;
            r.m_nParam2 = required;
            break;
        }
        case OBJECTIVE_DESTROY_CATEGORY: {
            const uint32_t category = o.m_pUnit.GetCode();
            value = category == UNIT_CAT_AIRCRAFT ? results.AircraftTypeCount(E, UNIT_CAT_AIRCRAFT, false)
                                                  : 100 - SurvivalPercentByCategory(P, category, true);
            achieved = value >= required;
            r.m_nParam1 = (int32_t)category;
            r.m_nParam2 = required;
            break;
        }
        case OBJECTIVE_DESTROY_UNIT: {
            SUnit* unit = o.m_pUnit.GetUnit();
            const UnitResultRecord* entry = FindUnitResult(unit);
            achieved = entry && (entry->m_uFlags & LEDGER_KILLED_BY_PLAYER) && entry->m_fHealth <= 0.0f;
            r.m_nParam1 = classWord(unit);
            if (!unit)
                justAchieved = false;
            break;
        }
        case OBJECTIVE_DESTROY_GROUP:
            // Looks only at the integrity of the members, so it does not matter who sank them.
            achieved = IsGroupDestroyed(o.m_pUnit.GetGroup());
            break;
        case OBJECTIVE_REACH: {
            // Reaching is noted elsewhere in m_bMet; the evaluation only carries it on. The
            // coordinates are copied bit for bit into the integer fields, since a conversion would
            // cut off their fractions.
            achieved = o.m_bMet;
            const float lon = o.GetLongitude(), lat = o.GetLatitude();
            std::memcpy(&r.m_nParam1, &lon, 4);
            std::memcpy(&r.m_nParam2, &lat, 4);
            break;
        }
        case OBJECTIVE_REACH_UNIT:
            achieved = o.m_bMet;
            r.m_nParam1 = classWord(o.m_pUnit.GetUnit());
            break;
        case OBJECTIVE_IDENTIFY_UNIT:
        case OBJECTIVE_IDENTIFY_GROUP:
            achieved = o.m_bMet;
            break;
        case OBJECTIVE_TONNAGE:
        case OBJECTIVE_TONNAGE_CARGO:
        case OBJECTIVE_TONNAGE_WARSHIP: {
            const float need = o.m_pUnit.GetFloat();
            // The sum may be negative after neutral sinkings; it goes into the record as it
            // stands, as the bits of a float.
            const float sum = o.m_nKind == OBJECTIVE_TONNAGE ? t.total
                : o.m_nKind == OBJECTIVE_TONNAGE_CARGO       ? t.merchant
                                                             : t.warship;
            achieved = sum >= need;
            std::memcpy(&r.m_nParam1, &need, 4);
            std::memcpy(&r.m_nParam2, &sum, 4);
            break;
        }
        case OBJECTIVE_RETURN_TO_BASE:
            achieved = ReachedHomeBase();
            break;
        case OBJECTIVE_RADIO_CONTACT:
            value = m_nContactReports;
            // The objective's code is the number of reports wanted here, not a unit or type.
            achieved = m_nContactReports >= (int32_t)o.m_pUnit.GetCode();
            break;
        case OBJECTIVE_RADIO_WEATHER:
            value = m_nWeatherReports;
            achieved = m_nWeatherReports >= (int32_t)o.m_pUnit.GetCode();
            break;
        default:
            // Survival by category, duration, damage and the special ones
            // are never judged achieved.
            break;
        }
        // The field is one byte, so 300 is stored as 255 and a negative value as 0. The comparison
        // with the requirement was made above on the full value.
        r.m_uValue = (uint8_t)(value < 0 ? 0 : (value > 255 ? 255 : value));
        r.m_uAchieved = achieved ? 1 : 0;
        o.m_bMet = achieved;
        const int32_t k = o.m_nKind;
        // These range tests lean on the order of the objective constants: a kind inserted between
        // the ends of either range would be taken in too.
        if ((k >= OBJECTIVE_DESTROY && k <= OBJECTIVE_DESTROY_GROUP)
            || (k >= OBJECTIVE_TONNAGE && k <= OBJECTIVE_TONNAGE_WARSHIP))
            if (!(k == OBJECTIVE_DESTROY_UNIT && !o.m_pUnit.GetUnit()))
                justAchieved = achieved && !before;

        // Forcing changes only the results; m_bMet keeps the real judgement. The unit records are
        // marked destroyed as well, so that they agree with the objective. That reaches all units
        // only when write has filled the record.
        if (mode == 2 || (mode == 1 && o.m_bPrimary)) {
            r.m_uAchieved = 1;
            switch (k) {
            case OBJECTIVE_DESTROY:
                r.m_uValue = 100;
                r.m_nParam2 = required;
                MarkDestroyed(P, 0, nullptr);
                break;
            case OBJECTIVE_DESTROY_TYPE:
                r.m_uValue = 100;
                r.m_nParam1 = (int32_t)o.m_pUnit.GetCode();
                r.m_nParam2 = required;
                MarkDestroyed(P, o.m_pUnit.GetCode(), nullptr);
                break;
            case OBJECTIVE_DESTROY_UNIT:
                if (SUnit* unit = o.m_pUnit.GetUnit())
                    MarkDestroyed(P, unit->GetType(), unit);
                r.m_nParam1 = classWord(o.m_pUnit.GetUnit());
                break;
            case OBJECTIVE_TONNAGE:
            case OBJECTIVE_TONNAGE_CARGO:
            case OBJECTIVE_TONNAGE_WARSHIP: {
                // The needed tonnage is also entered as the tonnage reached, so the forced
                // objective shows its goal exactly met.
                const float need = o.m_pUnit.GetFloat();
                std::memcpy(&r.m_nParam1, &need, 4);
                std::memcpy(&r.m_nParam2, &need, 4);
                break;
            }
            default:
                break;
            }
        }
        // The record tells of the player's own orders: the front end scores a
        // patrol by them and cannot tell whose an objective was, and another
        // side's goals are no part of how the player's mission went. (A
        // scenario's objective without a side is the player's.)
        const bool others
            = o.m_nAlignment != UNIT_ALIGN_NEUTRAL && P != UNIT_ALIGN_NEUTRAL && o.m_nAlignment != P;
        if (write && !others)
            results.AddObjective(r);
    }

    if (write) {
        // Set before the file is written. DecideOutcome sets the state again afterwards and holds
        // this write back for that reason.
        if (mode != 0)
            g_nGameState = GAME_OUTCOME_ACCOMPLISHED;
        if (!m_bHoldResultsFile)
            WriteResultsFile();
    }
    return justAchieved;
}

// Writes the record of the last evaluation without judging anew. Returns 0 when there has been no
// evaluation or no folder is found.
unsigned CKV2World::WriteResultsFile()
{
    PPath folder;
    if (!m_pResults || !CResults::GetFolder(folder)) {
        LogPrintf("CKV2World: %s is not written: no folder for it\n", RESULTS_FILE_NAME);
        return 0;
    }
    return m_pResults->Write(folder, RESULTS_FILE_NAME);
}

// ---- Outcome ---------------------------------------------------------------------

void CKV2World::DecideOutcome(int32_t mode, bool abandoned)
{
    SUnit* player = GetPlayerUnit();
    SGeoPosition here;
    if (SObject* body = player ? player->GetPhysicsObject() : nullptr)
        body->GetGeoPosition(here, true);
    const int32_t P = player ? player->GetAlignment() : 0;
    int32_t state = GAME_OUTCOME_ACCOMPLISHED;

    // The file is written once the state is decided, so that the front end
    // reads the outcome and not the time-out or abandon request before it.
    m_bHoldResultsFile = true;
    // The writing pass is needed even though the file is held back: the primary objectives checked
    // below are read from the record it fills.
    EvaluateObjectives(mode, true);
    m_bHoldResultsFile = false;
    // The state already in g_nGameState is kept in this case, and only the file is written.
    if (IsBoatLost()) {
        WriteResultsFile();
        return;
    }

    if (player && player->GetIntegrity() <= 0.0f) {
        state = GAME_OUTCOME_BOAT_LOST;
    } else {
        // One unmet primary objective is enough to fail. Objectives of another side are not in the
        // record and cannot cause it.
        for (int i = 0; m_pResults && i < m_pResults->m_nObjectiveCnt; ++i)
            if (m_pResults->m_aObjectives[i].m_uPrimary && !m_pResults->m_aObjectives[i].m_uAchieved)
                state = GAME_OUTCOME_FAILED;
        int friendly = 0, enemy = 0, friendlyShips = 0, enemyShips = 0;
        // Without a player nothing is scanned and all weights stay 0.
        for (int i = 0; player && i < WORLD_UNIT_MAX; ++i) {
            SUnit* unit = GetUnit(i);
            if (!unit || unit == player || unit->GetIntegrity() <= 0.0f)
                continue;
            const int32_t side = unit->GetAlignment();
            if (side == UNIT_ALIGN_NEUTRAL)
                continue;
            SObject* body = unit->GetPhysicsObject();
            if (!body)
                continue;
            SGeoPosition there;
            body->GetGeoPosition(there, false);
            // The range is 20 / 0.0005 = 40000 m, with exactly that distance left out. Written as
            // a negated less-than, the test also skips a distance that is not a number.
            if (!(here.GetDistance2D(there) * 0.0005 < OUTCOME_RANGE_TEST))
                continue;
            const int w = OutcomeWeight(unit);
            const bool ship = IsShipOrSub(unit->GetCategory());
            if (side == P) {
                friendly += w;
                friendlyShips += ship ? w : 0;
            } else {
                enemy += w;
                enemyShips += ship ? w : 0;
            }
        }
        // When the patrol was not abandoned, an enemy of any weight nearby replaces both success
        // and failure. Merchants and tankers weigh 0 and do not trigger it.
        if (!abandoned) {
            if (enemy > 0)
                state = GAME_OUTCOME_ENEMY_NEAR;
        } else if (friendly == 0) {
            // Abandoned with no friendly weight near: any enemy weight takes the crew, otherwise
            // it goes free. If there are friends and no enemy, neither branch applies and the
            // judgement of the objectives stands.
            state = enemy > 0 ? GAME_OUTCOME_CREW_TAKEN : GAME_OUTCOME_CREW_FREE;
        } else if (enemy > 0) {
            const int share = enemy * 100 / (enemy + friendly);
            const int allShips = enemyShips + friendlyShips;
            // No ships among them: no ship share, and no one to take the crew.
            const int shipShare = allShips > 0 ? enemyShips * 100 / allShips : 0;
            // Enemy aircraft weighing 3 against a friendly ship of 2 give a share of 60 but a ship
            // share of 0, so the crew is free. An enemy cruiser of 4 against two ships of 2 each
            // gives 50 for both, and the draw then takes the crew for results below 50.
            if (share < 30 || shipShare < 20)
                state = GAME_OUTCOME_CREW_FREE;
            else
                state = GetRandom() % 100 < share ? GAME_OUTCOME_CREW_TAKEN : GAME_OUTCOME_CREW_FREE;
        }
    }
    // A forced mode overrides everything decided above, the loss of the boat by zero integrity
    // included.
    if (mode != 0)
        state = GAME_OUTCOME_ACCOMPLISHED;
    g_nGameState = state;
    WriteResultsFile();
}
