#pragma once

// The war layer's world: it reads a mission's scenario file into the engine
// world, makes every unit, system and projectile by its number code, gives
// each unit its AI and keeps and judges the mission's objectives. The game's
// own world derives from it.

#include "engine/UString.h"
#include "world/SWorld.h"

#include <cstdint>

class AICommander;
class UFileProfile;

constexpr int WWII_OBJECTIVE_MAX = 32;

// What an objective asks (the kind of its record); SPECIAL objectives are
// OBJECTIVE_SPECIAL + their ID, so 22 and up.
enum : int32_t {
    OBJECTIVE_NONE = 0,
    OBJECTIVE_SURVIVE = 1,
    OBJECTIVE_SURVIVE_TYPE = 2,
    OBJECTIVE_SURVIVE_CATEGORY = 3,
    OBJECTIVE_SURVIVE_UNIT = 4,
    OBJECTIVE_DESTROY = 5,
    OBJECTIVE_DESTROY_TYPE = 6,
    OBJECTIVE_DESTROY_CATEGORY = 7,
    OBJECTIVE_DESTROY_UNIT = 8,
    OBJECTIVE_DESTROY_GROUP = 9,
    OBJECTIVE_REACH = 10,
    OBJECTIVE_REACH_UNIT = 11,
    OBJECTIVE_IDENTIFY_UNIT = 12,
    OBJECTIVE_IDENTIFY_GROUP = 13,
    OBJECTIVE_TONNAGE = 14,
    OBJECTIVE_TONNAGE_CARGO = 15,
    OBJECTIVE_TONNAGE_WARSHIP = 16,
    OBJECTIVE_RETURN_TO_BASE = 17,
    OBJECTIVE_RADIO_CONTACT = 18,
    OBJECTIVE_RADIO_WEATHER = 19,
    OBJECTIVE_DURATION = 20,
    OBJECTIVE_DAMAGE_UNIT = 21,
    OBJECTIVE_SPECIAL = 21,
};

// What reveals a hidden objective.
enum : int32_t {
    TRIGGER_NONE = 0,
    TRIGGER_CONTACT = 1,
    TRIGGER_REACH = 2,
    TRIGGER_TIME = 3,
};

// An objective's end time when it never runs out, seconds.
constexpr float OBJECTIVE_OPEN_END = 9999999.0f;

struct WWIISTrigger
{
    int32_t m_nKind = TRIGGER_NONE;
    // CONTACT: the packed id of a top-level group of the other side.
    int32_t m_nGroup = 0;
    // REACH: where and how close (degrees, metres).
    float m_fLongitude = 0.0f;
    float m_fLatitude = 0.0f;
    float m_fRange = 0.0f;
    // TIME: seconds after the scenario start.
    float m_fTime = 0.0f;
};

// The target of an objective: by kind a unit, a group, or one 32-bit value
// (a type code, a category, a count, or the bits of a longitude, a tonnage or
// a duration). Units and groups are held by their ids and looked up when
// asked for, so that a unit that left the world is simply not found and the
// clone that replaced a prototype is.
struct WWIISObjectiveTarget
{
    enum : uint8_t { VALUE = 0, UNIT = 1, GROUP = 2 };
    // Ids that name nothing: units count from 1, group ids are packed.
    static constexpr int32_t NO_UNIT = 0;
    static constexpr int32_t NO_GROUP = -1;

    uint8_t m_uTag = VALUE;
    uint32_t m_uWord = 0;

    void SetUnit(const SUnit* unit);
    void SetGroup(const SUnitGroup* group);
    void SetCode(uint32_t code)
    {
        m_uTag = VALUE;
        m_uWord = code;
    }
    void SetFloat(float value);

    bool IsUnit() const { return m_uTag == UNIT; }
    bool IsGroup() const { return m_uTag == GROUP; }
    // The unit among the world's units, then among its delayed units; null
    // when it names none (or is no unit target).
    SUnit* GetUnit() const;
    // The group among the world's groups, then the delayed groups.
    SUnitGroup* GetGroup() const;
    int32_t GetId() const { return (int32_t)m_uWord; }
    uint32_t GetCode() const { return m_uWord; }
    float GetFloat() const;
};

// One objective of the mission, as its OBJECTIVE section gives it.
struct WWIISObjective
{
    int32_t m_nKind = OBJECTIVE_NONE;
    int32_t m_nAlignment = 0;
    bool m_bPrimary = false;
    bool m_bMet = false;
    bool m_bExpired = false;
    bool m_bHidden = false;
    // For the game world's judgement.
    bool m_bPlayerMust = false;
    int32_t m_nScore = 0;
    // Seconds after the scenario start.
    float m_fStartTime = 0.0f;
    float m_fEndTime = 0.0f;
    WWIISTrigger m_trigger;
    // The group that must make a REACH, by packed id; NO_GROUP when any of
    // the player's may.
    int32_t m_nReachGroup = WWIISObjectiveTarget::NO_GROUP;
    // The target (see WWIISObjectiveTarget).
    WWIISObjectiveTarget m_pUnit;
    // By kind: a percentage, or the bits of a latitude.
    uint32_t m_uSecond = 0;
    // Metres, for the location kinds.
    float m_fRange = 0.0f;
    // The target unit's or group's name when it was found.
    UString m_sUnitName;

    int32_t GetPercentage() const { return (int32_t)m_uSecond; }
    void SetPercentage(int32_t p) { m_uSecond = (uint32_t)p; }
    float GetLatitude() const;
    void SetLatitude(float latitude);
    float GetLongitude() const { return m_pUnit.GetFloat(); }
    void Clear() { *this = WWIISObjective(); }
};

class WWIISWorld : public SWorld
{
public:
    WWIISWorld();
    ~WWIISWorld() override;

    // ---- The engine world's operations -------------------------------------
    // A scenario file into this new world: the origin, the sea and sky, the
    // sides, groups, units and objectives. False when the environment refuses
    // it, and false, with a log line naming the file, the section and the key
    // and with everything it made taken away again, when the file cannot be
    // built; with side filter 1000 only the origin, environment and sides.
    bool LoadScenario(const char* folder, const char* name, int32_t sideFilter) override;
    // One unit of the scenario from its definition file (WWIISWorldUnits.cpp):
    // null when the section names no Class, which ends the units. A unit that
    // cannot be built is reported through ReportLoadFault (and freed) before
    // the null comes back.
    SUnit* LoadUnitDefinition(UProfile* scenario, const char* section, int32_t id) override;
    // The definition file a unit section's Class names, opened and closed
    // again (or preprocessed into a copy); null without a Class.
    UProfile* OpenUnitFile(UProfile* scenario, const char* section) override;
    // The group a unit section's Group names (dotted, as in "3.2"), a
    // delayed one when it has not entered yet; null without one.
    virtual SUnitGroup* FindUnitGroup(SUnit* unit, UProfile* profile, const char* section);
    // A factory that makes no AI: worlds with AI make a real one.
    AIFactoryBase* CreateAIFactory() override;
    // The objectives that hang on positions, identification and time.
    void UpdateMission() override;
    // The unit stays queued as a prototype and a clone of it enters; the
    // caller's variable then names the clone (a delayed unit stays as it is).
    void RegisterUnit(SUnit** ppUnit) override;
    SSystem* CreateSystem(uint32_t type, SUnit* unit, int32_t number) override;
    SSystem* CloneSystem(SSystem* system, SUnit* unit) override;
    SUnit* CreateUnit(uint32_t typeCode, int32_t id, const char* name, const char* shortName,
        uint32_t controlFlags) override;
    // Null (with a log line) for a type no projectile has: every caller reads
    // the type from a saved game or a peer and refuses the block on null.
    SProjectile* CreateProjectile(uint32_t type) override;
    // The engine world's block, the home base and the objectives, in one
    // size word.
    int Load(PFile* file) override;
    int Save(PFile* file) override;

    // ---- The war layer's own operations ------------------------------------
    // The game world's own scenario sections; what it answers is what
    // LoadScenario answers.
    virtual bool LoadScenarioExtras(UProfile* scenario);
    // A GROUP section with its subgroups: false when it has no Name (the end
    // of the list) or cannot be built (then HasLoadFault is set).
    bool LoadGroup(UProfile* profile, const char* section, int32_t packedId, int32_t depth,
        SUnitGroup* parent, int32_t alignment) override;
    // A group's position, course and speed from its section.
    virtual void PlaceGroup(UProfile* profile, const char* section, SUnitGroup* group);
    virtual bool CreateGroupCommander(
        UProfile* profile, const char* section, SUnitGroup* group, AICommander* sideCommander);
    // The unit's AI from the factory; a unit left without one is a fault of
    // the scenario (reported, false).
    virtual bool AttachAI(UProfile* scenario, UProfile* unitProfile, const char* section, SUnit* unit);
    // One OBJECTIVE section into the record; false without an Objective key
    // (the end of the list) or when it cannot be built (HasLoadFault).
    virtual bool ParseObjective(UProfile* profile, const char* section, WWIISObjective* objective);

    // The unit a definition file's Category names, or null (reported) when
    // it names none.
    SUnit* CreateUnitFromDefinition(
        UProfile* unitProfile, int32_t id, const char* name, const char* shortName);
    // "3.2" as a packed group id (3 + 2 x 256); -1 when the text holds no
    // group number.
    static int32_t ParseGroupId(UProfile* profile, const char* text);
    // Whether a name from a data file may become a file name: no folder
    // part, neither "." nor "..".
    static bool IsPlainFileName(const char* name);
    // Whether a longitude and latitude name a place on the globe the world
    // can hold (the poles themselves excepted).
    static bool IsOnGlobe(double lon, double lat);
    // A section's Location, when it has one, must be such a place; one that
    // is not is reported through ReportLoadFault and answers false.
    bool CheckLocation(UProfile* profile, const char* section);

    // ---- Objectives --------------------------------------------------------
    int GetObjectiveCount() const { return m_nObjectiveCnt; }
    WWIISObjective* GetObjective(int i)
    {
        return (i >= 0 && i < m_nObjectiveCnt) ? &m_aObjectives[i] : nullptr;
    }
    void RevealObjective(int index);
    bool ReachedHomeBase();
    // Per cent of the units of an alignment (or, with bOtherSides, of all
    // the others) of that type code or category still afloat; 100 when there
    // are none.
    int32_t SurvivalPercentByType(int32_t alignment, uint32_t typeCode, bool bOtherSides) const;
    int32_t SurvivalPercentByCategory(int32_t alignment, uint32_t category, bool bOtherSides) const;

    // ---- Faults of a scenario or definition file ---------------------------
    // A scenario or definition file that cannot be built: one log line with
    // the file, the section and the key, and the load in progress fails.
    // The unit reader calls it too.
    void ReportLoadFault(UProfile* profile, const char* section, const char* key, const char* what);
    bool HasLoadFault() const { return m_bLoadFault; }

    WWIISObjective m_aObjectives[WWII_OBJECTIVE_MAX];
    int m_nObjectiveCnt = 0;

protected:
    // Takes away what a failed scenario load made: units, groups, the side
    // commanders and names, the objectives.
    void DiscardScenario();

private:
    bool LoadSides(UFileProfile& profile);
    bool LoadUnits(UFileProfile& profile);
    bool LoadObjectives(UFileProfile& profile);
    bool LoadSubgroups(UProfile* profile, const char* section, int32_t packedId, int32_t depth,
        SUnitGroup* group, int32_t alignment);
    bool ReadObjectiveTarget(UProfile* profile, const char* section, const char* keyword, WWIISObjective* o);
    bool TriggerFires(const WWIISTrigger& trigger, SUnit* player, float missionTime);
    bool JudgeObjective(const WWIISObjective& o, SUnit* player, float missionTime, SUnit*& achievedBy);
    int LoadObjectiveBlock(PFile* file, int n);

    bool m_bLoadFault = false;
};
