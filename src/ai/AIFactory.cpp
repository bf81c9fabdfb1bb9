/*
 * Builds the AI objects of a game: unit AIs, group commanders and side commanders. Profile names
 * and world type codes are first turned into shared kind numbers, and MakeGroupCommander picks a
 * commander class from a pair of them. A unit AI is chosen by category and type, attached to its
 * unit, initialized and given default rules of engagement before its orders are read. Creation
 * order matters: a parent group needs its commander before its subgroups, and a group before its
 * units, because links and group data are filled in as each object is made.
 */
#include "ai/AIFactory.h"

#include "ai/AIBasicCmdr.h"
#include "ai/AIBattleship.h"
#include "ai/AIBomber.h"
#include "ai/AICarrier.h"
#include "ai/AICruiser.h"
#include "ai/AIDestroyer.h"
#include "ai/AIDiveBomber.h"
#include "ai/AIEmplacement.h"
#include "ai/AIFighter.h"
#include "ai/AILandingShip.h"
#include "ai/AIMerchant.h"
#include "ai/AIOrder.h"
#include "ai/AIPatrolCraft.h"
#include "ai/AISideCommander.h"
#include "ai/AISubmarine.h"
#include "ai/AITacAircraftGroup.h"
#include "ai/AITacBasicVesselGroup.h"
#include "ai/AITacCruiserDiv.h"
#include "ai/AITacDesDiv.h"
#include "ai/AITacDesRon.h"
#include "ai/AITacMerchantDiv.h"
#include "ai/AITacPatrolGroup.h"
#include "ai/AITacSubPack.h"
#include "ai/AITacTaskForce.h"
#include "ai/AITacTaskGroup.h"
#include "ai/AITacUnit.h"
#include "ai/AITorpedoBomber.h"
#include "engine/UProfile.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "wwii/WWIISCodes.h"

#include <cstring>
#include <new>

namespace {

// The world category of a wolf pack, and the world's mode flag that lets
// its boats hunt on their own.
constexpr int32_t CATEGORY_WOLFPACK = 5;
constexpr uint32_t WORLD_INDEPENDENT_PACKS = 0x10;
// Added to the flags handed to the unit AI's Initialize.
constexpr uint32_t AI_FLAG_INDEPENDENT = 8;
// Longest profile string read for a group; the buffers hold one character more for the terminator.
constexpr int MAX_NAME = 32000;
constexpr uint32_t CONVOY_CLASS = 36;
constexpr uint32_t CONVOY_COMPOSITION = 0xC0000023u;

// Exact, case-sensitive match. A null a matches nothing, which lets callers pass names that were
// not given; b must not be null.
bool Same(const char* a, const char* b)
{
    return a && std::strcmp(a, b) == 0;
}

// The unit AI of a unit by its category and type; null for the units that
// have none.
AIUnit* NewUnitAI(SUnit* unit)
{
    const uint32_t type = unit->GetType();
    // The type is looked at only within ships and aircraft; submarines and emplacements have one
    // AI class each.
    switch (unit->GetCategory()) {
    case UNIT_CAT_SHIP:
        switch (type) {
        case UNIT_TYPE_LANDING:
            return new AILandingShip();
        case UNIT_TYPE_REPLENISHMENT:
        case UNIT_TYPE_MERCHANT:
        case UNIT_TYPE_TANKER:
            return new AIMerchant();
        case UNIT_TYPE_BATTLESHIP:
            return new AIBattleship();
        case UNIT_TYPE_CARRIER:
            return new AICarrier();
        case UNIT_TYPE_LT_CRUISER:
        case UNIT_TYPE_CRUISER:
            return new AICruiser();
        case UNIT_TYPE_PC:
            return new AIPatrolCraft();
        // Ship types not listed above, corvettes and escorts among them, are handled as
        // destroyers, so a ship is never left without AI here.
        default:
            return new AIDestroyer();
        }
    case UNIT_CAT_SUBMARINE:
        return new AISubmarine();
    case UNIT_CAT_EMPLACEMENT:
        return new AIShoreDefense();
    case UNIT_CAT_AIRCRAFT:
        switch (type) {
        case UNIT_TYPE_FIGHTER:
            return new AIFighter();
        case UNIT_TYPE_DIVEBOMBER:
            return new AIDiveBomber();
        case UNIT_TYPE_TORPEDO_BOMBER:
            return new AITorpedoBomber();
        case UNIT_TYPE_BOMBER:
            return new AIBomber();
        default:
            // Attack aircraft, scouts and helicopters fly without AI.
            return nullptr;
        }
    default:
        return nullptr;
    }
}

// A convoy is commanded by a task-force commander under its own class code
// and composition.
AICommander* NewConvoyCommander()
{
    AITacTaskForce* commander = new AITacTaskForce();
    // Set after construction because the task-force constructor knows nothing of convoys; code
    // that tells commanders apart by these two fields then sees a convoy.
    commander->m_uClassCode = CONVOY_CLASS;
    commander->m_uComposition = CONVOY_COMPOSITION;
    return commander;
}

// An air wing's commander, its composition by the kind of its aircraft
// (fighters, dive bombers, torpedo bombers, level bombers).
AICommander* NewAirWingCommander(int32_t unitKind)
{
    AITacAircraftGroup* commander = new AITacAircraftGroup();
    switch (unitKind) {
    case 43:
        commander->m_uComposition = AITacAircraftGroup::COMPOSITION_FF_GROUP;
        break;
    case 44:
        commander->m_uComposition = AITacAircraftGroup::COMPOSITION_DB_GROUP;
        break;
    case 45:
        commander->m_uComposition = AITacAircraftGroup::COMPOSITION_TB_GROUP;
        break;
    case 46:
        commander->m_uComposition = AITacAircraftGroup::COMPOSITION_HLB_GROUP;
        break;
    // Other kinds, such as 47 or 48, keep the composition the constructor gave.
    default:
        break;
    }
    return commander;
}

} // namespace

// Several names may share a kind: "Transport" and "Merchant" both give 7. Null or an unlisted name
// gives 0, which MakeGroupCommander still accepts for a division.
int32_t UnitKindFromName(const char* name)
{
    static const struct
    {
        const char* name;
        int32_t kind;
    } kinds[] = {
        { "Destroyer", 1 },
        { "Cruiser", 2 },
        { "Battleship", 3 },
        { "Carrier", 4 },
        { "Submarine", 5 },
        { "Landing", 6 },
        { "Transport", 7 },
        { "Merchant", 7 },
        { "Fast Cargo Ship", 7 },
        { "Patrol Craft", 8 },
        { "PC", 8 },
        { "Aircraft", 42 },
        { "Fighter", 43 },
        { "DiveBomber", 44 },
        { "Torpedo", 45 },
        { "Bomber", 46 },
        { "Helicopter", 48 },
        { "Gun", 51 },
        { "Gun Emplacement", 51 },
    };
    for (const auto& k : kinds)
        if (Same(name, k.name))
            return k.kind;
    return 0;
}

int32_t UnitKindFromType(uint32_t typeCode)
{
    // Vehicles count as emplacements. The test is a range with both ends included, from the bare
    // category code up to six type steps above it, so codes lying between steps match as well.
    if (typeCode >= UNIT_CAT_VEHICLE && typeCode <= UNIT_CAT_VEHICLE + 6 * UNIT_TYPE_STEP)
        return 51;
    // The same kind of range for emplacements, eight steps long. Codes outside both ranges go on
    // to the exact matches below.
    if (typeCode >= UNIT_CAT_EMPLACEMENT && typeCode <= UNIT_CAT_EMPLACEMENT + 8 * UNIT_TYPE_STEP)
        return 51;
    switch (typeCode) {
    // A bare category code stands for a default kind: a ship with no type is a destroyer, and
    // further down an aircraft with no type is a fighter.
    case UNIT_CAT_SHIP:
    case UNIT_TYPE_CORVETTE:
    case UNIT_TYPE_FRIGATE:
    case UNIT_TYPE_ESCORT:
    case UNIT_TYPE_DESTROYER:
        return 1;
    case UNIT_TYPE_LT_CRUISER:
    case UNIT_TYPE_CRUISER:
        return 2;
    case UNIT_TYPE_BATTLECRUISER:
    case UNIT_TYPE_BATTLESHIP:
        return 3;
    case UNIT_TYPE_CARRIER:
        return 4;
    case UNIT_TYPE_SUB_GENERIC:
    case UNIT_TYPE_SUB_ATTACK:
    case UNIT_TYPE_SUB_MISSILE:
        return 5;
    case UNIT_TYPE_LANDING:
        return 6;
    case UNIT_TYPE_MINESWEEPER:
    case UNIT_TYPE_REPLENISHMENT:
    case UNIT_TYPE_MERCHANT:
    case UNIT_TYPE_TANKER:
    case UNIT_TYPE_MINELAYER:
        return 7;
    case UNIT_TYPE_PC:
        return 8;
    case UNIT_CAT_AIRCRAFT:
    case UNIT_TYPE_FIGHTER:
        return 43;
    case UNIT_TYPE_DIVEBOMBER:
        return 44;
    case UNIT_TYPE_TORPEDO_BOMBER:
        return 45;
    case UNIT_TYPE_ATTACK_AIRCRAFT:
    case UNIT_TYPE_BOMBER:
        return 46;
    case UNIT_TYPE_SCOUT:
        return 47;
    case UNIT_TYPE_HELICOPTER:
        return 48;
    default:
        return 0;
    }
}

// Names must match in upper case. Kind 50 and the emplacement group have no name here and are
// reached through GroupKindFromCategory.
int32_t GroupKindFromName(const char* name)
{
    static const struct
    {
        const char* name;
        int32_t kind;
    } kinds[] = {
        { "SHIPDIVISION", GROUP_KIND_DIVISION },
        { "SHIPSQUADRON", GROUP_KIND_SQUADRON },
        { "SHIPTASKGROUP", GROUP_KIND_TASK_GROUP },
        { "SHIPTASKFORCE", GROUP_KIND_TASK_FORCE },
        { "SHIPCONVOY", GROUP_KIND_CONVOY },
        { "SUBWOLFPACK", GROUP_KIND_WOLFPACK },
        { "AIRWING", GROUP_KIND_AIR_WING },
    };
    for (const auto& k : kinds)
        if (Same(name, k.name))
            return k.kind;
    return 0;
}

// Translates the world's group categories. There is none for a convoy, so GROUP_KIND_CONVOY comes
// from the name "SHIPCONVOY". Unknown categories give 0, for which no commander is made.
int32_t GroupKindFromCategory(int32_t category)
{
    switch (category) {
    case 1:
        return GROUP_KIND_DIVISION;
    case 2:
        return GROUP_KIND_SQUADRON;
    case 3:
        return GROUP_KIND_TASK_GROUP;
    case 4:
        return GROUP_KIND_TASK_FORCE;
    case 5:
        return GROUP_KIND_WOLFPACK;
    case 6:
        return GROUP_KIND_AIR_WING;
    case 7:
        return GROUP_KIND_50;
    case 8:
        return GROUP_KIND_EMPLACEMENTS;
    default:
        return 0;
    }
}

int32_t SideCodeFromNames(const char* alignment, const char* nation)
{
    // The code when neither name is recognised.
    int32_t code = 58;
    if (Same(alignment, "ALLIES"))
        code = 60;
    else if (Same(alignment, "AXIS"))
        code = 62;
    else if (Same(alignment, "NEUTRAL"))
        code = 59;
    // A recognised nation overrides the alignment: "AXIS" with "JAPAN" first gives 62 and then 61,
    // while "AXIS" with an unlisted nation stays 62.
    if (Same(nation, "AMERICAN"))
        code = 60;
    else if (Same(nation, "JAPAN"))
        code = 61;
    else if (Same(nation, "GERMAN"))
        code = 62;
    else if (Same(nation, "BRITISH"))
        code = 63;
    return code;
}

namespace {

// Shared by new and saved units. Null means that the unit has no AI, either because its type gets
// none or because Initialize failed.
AIObject* MakeUnitAI(SUnit* unit, uint32_t flags, bool fromSave)
{
    if (!unit)
        return nullptr;
    AIUnit* ai = NewUnitAI(unit);
    if (!ai)
        return nullptr;
    if (unit->GetCategory() == UNIT_CAT_SUBMARINE) {
        SUnitGroup* group = unit->GetGroup();
        // Has to be settled before Initialize, which receives the flags. Submarines outside a wolf
        // pack, or in a world without the mode flag, keep the caller's flags unchanged.
        if (group && group->m_nCategory == CATEGORY_WOLFPACK && g_pWorld
            && ((uint32_t)g_pWorld->m_nFlags & WORLD_INDEPENDENT_PACKS))
            flags |= AI_FLAG_INDEPENDENT;
    }
    // Attached before Initialize, so the unit already has its AI while the crew is being built.
    // The failure path must therefore detach it before deleting, or the unit would keep a dangling
    // pointer.
    unit->SetAIObject(ai);
    if (!ai->Initialize(unit, flags)) {
        // The unit is left without AI rather than with a dead one.
        unit->SetAIObject(nullptr);
        delete ai;
        return nullptr;
    }
    AICommander* commander = dynamic_cast<AICommander*>(ai->m_pCmdr);
    // An AI without such a commander is still a success; it just gets no rules of engagement.
    if (!commander)
        return ai;
    AIOrderROE rules;
    commander->SetROE(&rules, true);
    if (AITacUnit* captain = dynamic_cast<AITacUnit*>(commander))
        captain->SetKeyValue(2, ai->GetClassCode() == AIPatrolCraft::CLASS_ID ? 4 : 2);
    // The superior commander takes this unit's position as its reference. Each new unit overwrites
    // it, so the last one made with a physics object decides. For a saved unit this is skipped,
    // which keeps the position read with the group.
    if (AIBasicCmdr* group = dynamic_cast<AIBasicCmdr*>(commander->m_pCmdr))
        if (SObject* body = unit->GetPhysicsObject(); body && !fromSave)
            group->m_refPos = body->GetGeoPosition(true);
    return ai;
}

} // namespace

AIObject* CreateAIForUnit(SUnit* unit, uint32_t flags)
{
    return MakeUnitAI(unit, flags, false);
}

AIObject* CreateAIForSavedUnit(SUnit* unit)
{
    // Passes no flags, but a wolf pack boat can still gain the independent flag inside MakeUnitAI,
    // from the world's mode.
    return MakeUnitAI(unit, 0, true);
}

// Chooses the class by group kind first and by unit kind within it. For example, a division of
// kind 1 gets AITacDesDiv, a squadron of kind 1 gets AITacDesRon, and a task group of kind 1 gets
// AITacTaskGroup.
AICommander* MakeGroupCommander(int32_t groupKind, int32_t unitKind, SUnitGroup* group)
{
    AICommander* commander = nullptr;
    switch (groupKind) {
    case GROUP_KIND_WOLFPACK:
        commander = new AITacSubPack(true);
        break;
    case GROUP_KIND_CONVOY:
        commander = NewConvoyCommander();
        break;
    case GROUP_KIND_DIVISION:
        switch (unitKind) {
        case 1:
            commander = new AITacDesDiv();
            break;
        case 2:
            commander = new AITacCruiserDiv();
            break;
        case 3:
            commander = new AITacTaskForce();
            break;
        case 5:
            commander = new AITacSubPack(false);
            break;
        case 6:
        case 7:
            commander = new AITacMerchantDiv();
            break;
        case 8:
            commander = new AITacPatrolGroup();
            break;
        case 51:
            commander = new AIEmplacementCmdr();
            break;
        // Catches carriers, aircraft kinds and kind 0, so a division gets a commander even when
        // its unit kind is unknown.
        default:
            commander = new AITacBasicVesselGroup();
            break;
        }
        break;
    case GROUP_KIND_SQUADRON:
        if (unitKind == 1)
            commander = new AITacDesRon();
        else if (unitKind == 7)
            commander = NewConvoyCommander();
        else if (unitKind == 51)
            commander = new AIEmplacementCmdr();
        else
            commander = new AITacTaskForce();
        break;
    case GROUP_KIND_TASK_GROUP:
    case GROUP_KIND_TASK_FORCE:
        if (unitKind == 51)
            commander = new AIEmplacementCmdr();
        else
            commander = new AITacTaskGroup();
        break;
    case GROUP_KIND_EMPLACEMENTS:
        commander = new AIEmplacementCmdr();
        break;
    case GROUP_KIND_AIR_WING:
        commander = NewAirWingCommander(unitKind);
        break;
    default:
        // Kind 50 and unknown kinds have none.
        break;
    }
    // Without a group the commander is returned unattached, and the caller has to take charge of
    // it.
    if (!commander || !group)
        return commander;
    group->SetCommander(commander);
    group->m_pCommandUnit = nullptr;
    commander->SetGroup(group);
    // The link upward is read once, here. A parent that receives its commander later is not picked
    // up, so parents have to be set up first.
    if (SUnitGroup* parent = group->GetParent())
        commander->m_pCmdr = parent->GetCommander();
    return commander;
}

AIObject* AIFactory::CreateSideCommander(UProfile* profile, const char* section, int32_t alignment)
{
    AISideCommander* commander = new AISideCommander();
    if (!profile)
        return commander;
    // A side commander whose doctrine cannot be read is deleted, so the caller gets either a
    // loaded one or null.
    if (!commander->LoadDoctrine(profile, section, alignment, false)) {
        delete commander;
        return nullptr;
    }
    return commander;
}

AIObject* AIFactory::CreateAIForUnit(SUnit* unit, uint32_t flags)
{
    // The leading :: selects the free function. Without it the name would find this method, which
    // would call itself without end.
    return ::CreateAIForUnit(unit, flags);
}

AIObject* AIFactory::CreateGroupCommander(int32_t category, uint32_t typeCode, SUnitGroup* group)
{
    // Both codes are converted before the choice: category 1 with UNIT_TYPE_DESTROYER becomes
    // GROUP_KIND_DIVISION and kind 1, hence AITacDesDiv.
    return MakeGroupCommander(GroupKindFromCategory(category), UnitKindFromType(typeCode), group);
}

bool AIFactory::CreateUnitAI(UProfile* profile, const char* section, SUnit* unit, uint32_t flags, bool extra)
{
    // This is the virtual method, so a derived factory that overrides it also changes the AIs made
    // here.
    AIObject* ai = CreateAIForUnit(unit, flags);
    if (!ai)
        return false;
    // Without a profile the unit keeps its AI with the default rules of engagement, and that
    // counts as success.
    if (!profile)
        return true;
    // Read after the AI has received its default rules, so orders from the section come on top of
    // them.
    ai->LoadOrders(profile, section, extra);
    SUnitGroup* group = unit->GetGroup();
    // Null when the unit has no group or its commander is not an AIBasicCmdr; "Guide" and
    // "AirBase" are then ignored.
    AIBasicCmdr* groupCmdr = group ? dynamic_cast<AIBasicCmdr*>(group->GetCommander()) : nullptr;
    bool guide = false;
    profile->GetBool(section, "Guide", &guide, false);
    // If several units of a group are marked as guide, the last one created holds the post.
    if (guide && groupCmdr)
        groupCmdr->m_nGuideUnitId = unit->GetID();
    int base = 0;
    // Bases are numbered from 1, and the default 0 means none. The side is reached through the
    // group commander's m_pSideCommander, so the group's commander has to be created with its side
    // before this unit.
    if (profile->GetInt(section, "AirBase", &base, 0) && base >= 1 && groupCmdr)
        if (AISideCommander* side = dynamic_cast<AISideCommander*>(groupCmdr->m_pSideCommander))
            side->SetBaseUnit(base, unit);
    return true;
}

bool AIFactory::CreateGroupCommanderFromProfile(
    UProfile* profile, const char* section, SUnitGroup* group, AICommander* sideCommander)
{
    if (!group || !profile)
        return false;
    // Static because two buffers of 32001 characters are large for a stack. They are shared
    // between calls, so their contents count only until the names have been converted below, and
    // two threads must not run this at once.
    static char type[MAX_NAME + 1];
    static char unitType[MAX_NAME + 1];
    type[0] = unitType[0] = '\0';
    // "Type" is required. "UnitType" is optional: a name that matches nothing gives kind 0, with
    // which a division still gets a basic vessel commander.
    if (!profile->GetString(section, "Type", type, "", MAX_NAME))
        return false;
    profile->GetString(section, "UnitType", unitType, "", MAX_NAME);
    // Closes both strings at the last element, so the comparisons stay inside the buffers even if
    // a value fills the full length.
    type[MAX_NAME] = unitType[MAX_NAME] = '\0';
    // Success also installs the commander on the group and links it to the parent's. On null the
    // group has not been touched.
    AICommander* commander = MakeGroupCommander(GroupKindFromName(type), UnitKindFromName(unitType), group);
    if (!commander)
        return false;
    AIOrderROE rules;
    commander->SetROE(&rules, true);
    // CreateUnitAI later follows this link to register the units of an air base with their side.
    commander->m_pSideCommander = sideCommander;
    commander->LoadOrders(profile, section, true);
    return true;
}
