// A scenario's unit sections into units. Stand-in until the war layer's unit
// classes land with their reader of unit definition files: it makes the unit
// its definition's Category names, puts it into its group and side, places
// it, gives it its AI and registers it, but reads nothing else of the
// definition (no systems are built).

#include "wwii/WWIISWorld.h"

#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "wwii/WWIISCodes.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

UProfile* WWIISWorld::OpenUnitFile(UProfile* scenario, const char* section)
{
    char unitClass[PROFILE_VALUE_LENGTH];
    if (!scenario->GetString(section, "Class", unitClass, "", (int)sizeof unitClass))
        return nullptr;
    if (!IsPlainFileName(unitClass)) {
        ReportLoadFault(scenario, section, "Class", "not a plain file name");
        return nullptr;
    }
    PPath folder;
    folder.ToSubFolder("Units");
    char file[PROFILE_VALUE_LENGTH + 8];
    std::snprintf(file, sizeof file, "%s.UDF", unitClass);
    return new UFileProfile(folder, file);
}

SUnit* WWIISWorld::LoadUnitDefinition(UProfile* scenario, const char* section, int32_t id)
{
    UProfile* unitFile = OpenUnitFile(scenario, section);
    if (!unitFile)
        return nullptr;
    char name[64], shortName[32];
    scenario->GetString(section, "Name", name, "", (int)sizeof name);
    scenario->GetString(section, "ShortName", shortName, "", (int)sizeof shortName);
    if (!unitFile->Open()) {
        ReportLoadFault(scenario, section, "Class", "(!(pProfileUnit->Open()))");
        delete unitFile;
        return nullptr;
    }
    if (!name[0])
        unitFile->GetString("UNIT", "Name", name, "", (int)sizeof name);
    if (!shortName[0]) {
        std::memcpy(shortName, name, sizeof shortName - 1);
        shortName[sizeof shortName - 1] = '\0';
    }
    SUnit* unit = CreateUnitFromDefinition(unitFile, id, name, shortName);
    if (!unit) {
        delete unitFile;
        return nullptr;
    }
    char type[PROFILE_VALUE_LENGTH];
    unitFile->GetString("UNIT", "TYPE", type, "", (int)sizeof type);
    if (unit->GetCategory() != UNIT_CAT_AIRCRAFT) {
        unit->m_uType = UnitTypeCode(unit->GetCategory(), type);
        if (!unit->m_uType) {
            ReportLoadFault(unitFile, "UNIT", "TYPE", "Unknown unit type");
            delete unit;
            delete unitFile;
            return nullptr;
        }
    }

    SUnitGroup* group = FindUnitGroup(unit, scenario, section);
    if (group) {
        unit->SetDelayedEntryTime(group->GetDelayedEntryTime());
        unit->SetDelayedEntryInterval(group->GetDelayedEntryInterval());
    }
    bool flag = false;
    int side = 1;
    scenario->GetBool(section, "Flag", &flag, false);
    scenario->GetInt(section, "Side", &side, 1);
    if (!group && (side < 0 || side >= WORLD_SIDE_MAX)) {
        ReportLoadFault(scenario, section, "Side", "no such side");
        delete unit;
        delete unitFile;
        return nullptr;
    }
    AssignUnitToGroup(unit, group, side, flag);
    char control[PROFILE_VALUE_LENGTH];
    scenario->GetString(section, "Control", control, "", (int)sizeof control);
    const bool human = (m_nPlacementSide == -1 || m_nPlacementSide == unit->GetSide())
        && strcasecmp(control, "HUMAN") == 0;
    unit->SetHumanControlled(human);
    unit->Initialize();
    ReadUnitPlacement(scenario, section, unit);
    AttachAI(scenario, unitFile, section, unit);
    if (m_bLoadFault) {
        DestroyUnit(unit);
        delete unitFile;
        return nullptr;
    }
    RegisterUnit(&unit);
    delete unitFile;
    return unit;
}
