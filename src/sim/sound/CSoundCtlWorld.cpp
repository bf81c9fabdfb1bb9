/*
 * Feeds the sound control from the running game by reading the world, the player's unit and the
 * boat control through the ISoundWorld interface. Units are copied by value into SSoundUnit
 * snapshots, with odd floats cleaned on the way, so the sound code needs no engine types. Walking
 * units or contacts takes two steps: the count call rebuilds a pointer list, and the indexed
 * getter then reads from it. The count must therefore come first, and again whenever the world may
 * have changed. When the world, boat or boat control is absent, the getters that depend on it
 * answer with a neutral value instead of failing.
 */
#include <cmath>
#include <vector>

#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

// The sensor type of the hydrophone reports that the sonar room listens to.
constexpr int32_t SENSOR_TYPE_HYDROPHONE = 27;

// NaN and both infinities become 0, so later comparisons and volume sums don't inherit them;
// negative values pass unchanged.
float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// A null unit yields the struct's defaults, including health 1.0, so absence shows in a null
// m_pUnit and not in the health.
SSoundUnit Describe(SUnit* unit)
{
    SSoundUnit out;
    if (!unit)
        return out;
    out.m_pUnit = unit;
    out.m_uType = unit->GetType();
    out.m_fHealth = Finite(unit->GetIntegrity());
    SObject* body = unit->GetPhysicsObject();
    out.m_pBody = body;
    // A unit without a physics body keeps the default position and velocity, and its null m_pBody
    // leaves a positional sound nothing to follow.
    if (body) {
        out.m_vPosition = body->GetWorldPosition();
        out.m_vVelocity = body->GetVelocity(false);
    }
    auto* plant = static_cast<SPropulsion*>(unit->GetPropulsion());
    out.m_bHasPropulsion = plant != nullptr;
    if (plant) {
        out.m_fThrottle = Finite(plant->GetThrottle());
        // A plant with one engine is never asked about a second.
        out.m_bDieselRunning
            = plant->GetEngine(0) != 0 || (plant->GetEngineCount() > 1 && plant->GetEngine(1) != 0);
    }
    return out;
}

SUnit* PlayerUnit()
{
    // The boat control's unit takes precedence; the world's player unit serves only while the boat
    // control or its unit is null.
    if (g_pSubControl && g_pSubControl->m_pUnit)
        return g_pSubControl->m_pUnit;
    return g_pWorld ? g_pWorld->GetPlayerUnit() : nullptr;
}

// The running game: the world's units and the player's boat control.
class GameSoundWorld : public ISoundWorld
{
public:
    float GetMissionTime() override { return CKV2Sim::GetCurrentMissionTime(); }
    int32_t GetGameState() override { return g_nGameState; }
    bool HasBoat() override { return PlayerUnit() != nullptr; }
    SSoundUnit GetBoat() override { return Describe(PlayerUnit()); }
    int32_t GetSeaState() override
    {
        SUnit* unit = PlayerUnit();
        SObject* body = unit ? unit->GetPhysicsObject() : nullptr;
        return body ? body->m_nSeaState : 0;
    }
    bool IsTelegraphStopped() override
    {
        SUnit* unit = PlayerUnit();
        // Having no boat counts as stopped. The comparison is exact, so even a tiny or negative
        // throttle counts as moving.
        return !unit || unit->GetThrottle() == 0.0f;
    }
    bool AreDieselsRunning() override { return Describe(PlayerUnit()).m_bDieselRunning; }
    float GetBoatSpeed() override
    {
        SUnit* unit = PlayerUnit();
        SObject* body = unit ? unit->GetPhysicsObject() : nullptr;
        return body ? Finite(body->GetSpeed()) : 0.0f;
    }
    float GetMaxSpeedDiesel() override
    {
        SUnit* unit = PlayerUnit();
        return unit ? unit->m_fMaxSpeed : 0.0f;
    }
    float GetMaxSpeedElectric() override
    {
        SUnit* unit = PlayerUnit();
        return unit ? unit->m_fCurMaxSpeed : 0.0f;
    }
    float GetSonarSweepBearing() override
    {
        return g_pSubControl ? g_pSubControl->GetSonarSweepBearing() : 0.0f;
    }
    float GetSonarBearing() override { return g_pSubControl ? g_pSubControl->GetSonarBearing() : 0.0f; }
    float GetSonarBowOffset() override { return g_pSubControl ? g_pSubControl->m_fSonarBearing : 0.0f; }
    int32_t GetSystemDamage(int32_t system) override
    {
        return g_pSubControl ? g_pSubControl->GetSystemDamage(system) : 0;
    }
    float GetFloodLevel() override { return g_pSubControl ? g_pSubControl->GetFloodLevel(nullptr) : 0.0f; }

    bool HasWorld() override { return g_pWorld != nullptr; }
    int32_t GetUnitCount() override
    {
        // Null entries and the player are left out, so these indexes differ from the world's: for
        // A, null, player, B the count is 2 and GetUnit(1) gives B, which is world index 3.
        m_units.clear();
        if (!g_pWorld)
            return 0;
        SUnit* player = PlayerUnit();
        for (int i = 0; i < g_pWorld->GetUnitCount(); ++i) {
            SUnit* unit = g_pWorld->GetUnit(i);
            if (unit && unit != player)
                m_units.push_back(unit);
        }
        return static_cast<int32_t>(m_units.size());
    }
    bool GetUnit(int32_t index, SSoundUnit& out) override
    {
        if (index < 0 || index >= static_cast<int32_t>(m_units.size()))
            return false;
        out = Describe(m_units[index]);
        return true;
    }
    int32_t GetContactCount() override
    {
        m_contacts.clear();
        SUnit* player = PlayerUnit();
        SPlot* plot = player ? player->GetPlot() : nullptr;
        for (SContact* c = plot ? plot->GetFirstContact() : nullptr; c; c = c->GetNext())
            m_contacts.push_back(c);
        return static_cast<int32_t>(m_contacts.size());
    }
    bool GetContact(int32_t index, SSoundContact& out) override
    {
        if (index < 0 || index >= static_cast<int32_t>(m_contacts.size()))
            return false;
        SContact* c = m_contacts[index];
        SUnit* player = PlayerUnit();
        out = SSoundContact();
        // A contact may have no unit; it still returns true, with a default description whose
        // m_pUnit is null.
        out.m_unit = Describe(c->GetUnit());
        out.m_uFlags = c->m_uFlags;
        // Reports are looked up under the player's own id. A missing report and one of strength 0
        // both give value 0, so m_bHasReport tells them apart.
        SContactReport* report = player ? c->FindReport(player->GetID(), SENSOR_TYPE_HYDROPHONE) : nullptr;
        out.m_bHasReport = report != nullptr;
        out.m_fReportValue = report ? Finite(report->m_fStrength) : 0.0f;
        return true;
    }
    float GetUnitHealth(const void* unit) override
    {
        if (!g_pWorld)
            return -1.0f;
        // The owner may already have been destroyed, so its address is only compared with the
        // units the world still lists. No match gives -1, which stays distinct from the 0 of a
        // wrecked unit.
        for (int i = 0; i < g_pWorld->GetUnitCount(); ++i) {
            SUnit* u = g_pWorld->GetUnit(i);
            if (u == unit)
                return Finite(u->GetIntegrity());
        }
        return -1.0f;
    }
    SSoundUnit DescribeUnit(SUnit* unit) override { return Describe(unit); }

private:
    // Borrowed pointers, valid only while the world keeps the objects; nothing here deletes them.
    std::vector<SUnit*> m_units;
    std::vector<SContact*> m_contacts;
};

} // namespace

ISoundWorld* GetGameSoundWorld()
{
    // Built on the first call and kept until program exit, so callers must not delete it. They all
    // share its two lists, and a nested walk would rebuild the list under the outer one.
    static GameSoundWorld world;
    return &world;
}
