#pragma once

// The war layer's unit: every unit of a mission is one of these or of a
// subclass (vessel, aircraft, emplacement, ordnance). It builds itself from
// its unit definition file (".UDF") and the system files (".DDF") that file
// names, in a fixed order of building steps that the subclasses replace
// where they differ.

#include "world/SUnit.h"

#include <cstdint>

class AIWeaponList;
class PFile;
class SAmmoStore;
class SWeapon;
class UProfile;

// Rows and places of the ammunition equivalence table: shell kinds that share
// one magazine.
constexpr int AMMO_EQUIVALENT_ROWS = 5;
constexpr int AMMO_EQUIVALENT_KINDS = 5;
using WWIISAmmoEquivalents = int32_t[AMMO_EQUIVALENT_ROWS][AMMO_EQUIVALENT_KINDS];

// Bytes the war layer's unit adds to the engine unit's state block: the
// scenario class, the flag index and the size word.
constexpr int WWII_UNIT_BLOCK_EXTRA = 72;

class WWIISUnit : public SUnit
{
public:
    WWIISUnit(uint32_t category, int32_t id, const char* name, const char* shortName);
    WWIISUnit(const WWIISUnit& other);
    ~WWIISUnit() override;

    SUnit* Clone() override;
    // The model, then the national flag shown on it.
    bool LoadModel(const char* name) override;
    // The unit's own weapons on an AI weapon list, one entry each.
    void AddWeaponsToList(AIWeaponList& list, SUnit* target) override;
    // The engine unit's block, then the scenario class, the flag index and a
    // size word (the engine block's bytes plus 72).
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    // ---- Building from the definition file --------------------------------
    using SUnit::Initialize;
    // Reads the UNIT section and runs the building steps in their order;
    // false when the unit cannot be built (the reason is logged with the
    // file, the section and the key).
    virtual bool Initialize(UProfile& unitFile);
    virtual bool CreatePropulsion(UProfile& unitFile);
    virtual bool CreateManeuver(UProfile& unitFile);
    virtual bool CreateDamageControl(UProfile& unitFile);
    virtual bool CreatePlot(UProfile& unitFile);
    virtual bool CreateBridge(UProfile& unitFile);
    virtual bool ReadComms(UProfile& unitFile);
    virtual bool ReadSensors(UProfile& unitFile);
    virtual bool ReadAmmoStores(UProfile& unitFile);
    virtual bool ReadWeapons(UProfile& unitFile);
    // Arcs, elevation, rotation, ammunition counting and rates of one weapon
    // from its section and its system file.
    virtual bool ReadWeaponMount(
        SWeapon* weapon, UProfile& unitFile, const char* section, UProfile& systemFile, bool fullCircle);
    virtual bool CreateDirectors(UProfile& unitFile);
    virtual bool ReadArmor(UProfile& unitFile);
    // A step kept in its place; nothing to build.
    virtual bool SpareBuildStep(UProfile& unitFile);
    virtual bool CreateCompartments(UProfile& unitFile);
    virtual bool CreateDecks(UProfile& unitFile);

    // The shell kinds this unit's stores count as one (its definition's
    // AMMO_EQUIVALENTS); the stores read it while they are filled.
    const WWIISAmmoEquivalents& GetAmmoEquivalents() const { return m_aAmmoEquivalents; }

    // ---- Mount geometry (radians) ------------------------------------------
    // The arc from a reference bearing and two limits (or the full circle
    // about the reference): its centre in -pi..pi and its half-width. False
    // when no arc between the limits holds the reference.
    static bool MakeArc(
        float reference, float lower, float upper, bool fullCircle, float* centre, float* halfWidth);
    // The middle of the arc between the two limits that holds the
    // reference; false when neither does.
    static bool SelectCenter(
        float lower, float reference, float upper, float middle, float opposite, float* out);

    const char* GetScenarioClass() const { return m_szScenarioClass; }
    void SetScenarioClass(const char* text);
    int32_t GetFlagIndex() const { return m_nFlagIndex; }

protected:
    // A fault of the definition file: through the war world's fault report
    // when there is one, else a log line.
    void ReportFault(UProfile& unitFile, const char* section, const char* key, const char* what) const;
    // A system the world made without a unit (an ammunition store) becomes
    // this unit's: numbered among its systems, its damage volume on the
    // body, of the unit's side.
    void AdoptSystem(SSystem* system);
    // Shows the flag child on the "flagcountry" object of the model: the
    // whole subtree after a model load or a copy, the object alone after a
    // state load.
    void ApplyFlag(bool wholeSubtree);
    // The store a weapon of the section draws from: its own one (read for
    // it) or the unit's store named "AmmoStore%d"; null when none.
    SAmmoStore* FindOrMakeWeaponStore(
        SWeapon* weapon, UProfile& unitFile, const char* section, UProfile& systemFile);

public:
    char m_szScenarioClass[64] = { 0 };
    int32_t m_nFlagIndex = 0;
    WWIISAmmoEquivalents m_aAmmoEquivalents = {};
};
