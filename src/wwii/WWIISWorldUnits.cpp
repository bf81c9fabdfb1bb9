// A scenario's unit sections into units: the unit's definition file (run
// through the preprocessor with the date when it asks for that), the unit of
// its category, the scenario's keys, and the unit's own building from its
// definition; then its place, its AI and its entry into the world.

#include "wwii/WWIISWorld.h"

#include "engine/PNetwork.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "world/SEnviroMgr.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "wwii/WWIISCodes.h"
#include "wwii/WWIISUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    UFileProfile* profile = new UFileProfile(folder, file);
    if (profile->Open()) {
        bool preprocess = false;
        profile->GetBool("UNIT", "Preprocess", &preprocess, false);
        if (preprocess) {
            // What a unit carries may depend on the mission's date: the
            // copy the preprocessor writes goes to the player's cache, where
            // the profile finds it again by its name.
            int date = 19390901;
            if (g_pEnviroMgr) {
                const SDateTime& d = g_pEnviroMgr->m_dateCurrent;
                date = d.m_nYear * 10000 + d.m_nMonth * 100 + d.m_nDay;
            }
            profile->DefineInt("date", date);
            profile->WritePreprocessed(folder, "temp.udf");
            profile->Close();
            profile->SetFileName(folder, "temp.udf");
        } else {
            profile->Close();
        }
    }
    return profile;
}

namespace {

void CopyField(char* dst, size_t size, const char* src)
{
    std::memset(dst, 0, size);
    std::memcpy(dst, src, strnlen(src, size - 1));
}

} // namespace

SUnit* WWIISWorld::LoadUnitDefinition(UProfile* scenario, const char* section, int32_t id)
{
    if (!CheckLocation(scenario, section))
        return nullptr;
    UProfile* unitFile = OpenUnitFile(scenario, section);
    if (!unitFile)
        return nullptr;
    char text[PROFILE_VALUE_LENGTH];
    char name[64], shortName[32];
    scenario->GetString(section, "Name", text, "", (int)sizeof text);
    CopyField(name, sizeof name, text);
    scenario->GetString(section, "ShortName", text, "", (int)sizeof text);
    CopyField(shortName, sizeof shortName, text);
    if (!shortName[0])
        CopyField(shortName, sizeof shortName, name);
    int dbid = 0;
    scenario->GetInt(section, "DBID", &dbid, 0);
    if (!unitFile->Open()) {
        ReportLoadFault(scenario, section, "Class", "(!(pProfileUnit->Open()))");
        delete unitFile;
        return nullptr;
    }
    if (!name[0]) {
        unitFile->GetString("UNIT", "Name", text, "", (int)sizeof text);
        CopyField(name, sizeof name, text);
    }
    if (!shortName[0]) {
        unitFile->GetString("UNIT", "ShortName", text, "", (int)sizeof text);
        CopyField(shortName, sizeof shortName, text);
    }
    SUnit* unit = CreateUnitFromDefinition(unitFile, id, name, shortName);
    WWIISUnit* wwii = dynamic_cast<WWIISUnit*>(unit);
    if (!wwii) {
        if (unit && !m_bLoadFault)
            ReportLoadFault(unitFile, "UNIT", "Category", "Unknown unit category.");
        delete unit;
        delete unitFile;
        return nullptr;
    }

    unit->m_nDBID = dbid;
    float rating = unit->m_fCrewRating;
    // A fraction, as the unit's systems take it (below -1 their guns would
    // load backwards).
    if (scenario->GetFloat(section, "CrewRating", &rating, rating) && std::isfinite(rating))
        unit->m_fCrewRating = std::clamp(rating, 0.0f, 1.0f);
    unit->m_nScenarioNumber
        = (int32_t)std::strtol(section + (strncasecmp(section, "UNIT", 4) == 0 ? 4 : 0), nullptr, 10);
    scenario->GetString(section, "Class", text, "", (int)sizeof text);
    wwii->SetScenarioClass(text);

    SUnitGroup* group = FindUnitGroup(unit, scenario, section);
    unit->SetDelayedEntryTime(group ? group->GetDelayedEntryTime() : 0.0f);
    unit->SetDelayedEntryInterval(group ? group->GetDelayedEntryInterval() : 0.0f);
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
    bool human = (m_nPlacementSide == -1 || m_nPlacementSide == unit->GetSide())
        && strcasecmp(control, "HUMAN") == 0;
    unit->ClearControlFlags(UNIT_CTRL_REMOTE);
    if (IsNetworkStarted()) {
        // In a network game the lobby decides: a player's boat is steered
        // here only by the player who took it and simulated on that
        // player's machine; every other unit is the host's to simulate.
        bool remote = false;
        if (g_pNetwork->IsUnitAssigned(unit->GetName())) {
            const uint32_t owner = g_pNetwork->GetUnitOwner(unit->GetName());
            human = owner == g_pNetwork->GetLocalPlayerId();
            remote = !human;
        } else {
            human = false;
            remote = !g_pNetwork->IsHost();
        }
        if (remote)
            unit->SetControlFlags(UNIT_CTRL_REMOTE);
    }
    unit->SetHumanControlled(human);
    bool boilersHot = false;
    scenario->GetBool(section, "BoilersHot", &boilersHot, false);
    if (boilersHot)
        unit->SetControlFlags(UNIT_CTRL_BOILERS_HOT);
    else
        unit->ClearControlFlags(UNIT_CTRL_BOILERS_HOT);

    if (!wwii->Initialize(*unitFile)) {
        if (!m_bLoadFault)
            ReportLoadFault(unitFile, "UNIT", "", "! ((WWIISUnit*)pUnit)->Initialize( *pProfileUnit )");
        DestroyUnit(unit);
        delete unitFile;
        return nullptr;
    }
    ReadUnitPlacement(scenario, section, unit);
    AttachAI(scenario, unitFile, section, unit);
    if (m_bLoadFault) {
        DestroyUnit(unit);
        delete unitFile;
        return nullptr;
    }
    int designation = 0;
    scenario->GetInt(section, "Designation", &designation, 0);
    unit->m_nDesignation = designation;
    RegisterUnit(&unit);
    delete unitFile;
    return unit;
}
