#pragma once

#include "systems/SSensor.h"

class SContact;

// What the lookouts are told when they see an enemy torpedo running.
constexpr uint32_t AI_MSG_TORPEDO_SIGHTED = 1005020;

// The crew's visual watch. Its law turns sizes, altitude, daylight,
// twilight, weather, fires, gun flashes, smoke, formations and the horizon
// into a visual range with a random spread; periscopes, snorkels and
// torpedo tracks are caught with a chance per look. On a submarine it also
// keeps the bridge watch: the share of the lookouts fit and on deck.
class SSensorLookout : public SSensor
{
public:
    SSensorLookout();
    explicit SSensorLookout(SUnit* unit);
    SSensorLookout(const SSensorLookout& source, SUnit* unit);

    bool Initialize(UProfile* systemProfile) override;
    void Update(float dt) override;
    void ApplyHit(int area, int kind, int unused) override;
    void Repair(float dt) override;
    float GetMaxRange() override { return m_fMaxRange; }

    // One sighting attempt on a target and its report; without a contact
    // given, the plot's is looked up once the target is within sight.
    virtual void Sight(SUnit* target, SContact* contact);
    // The strength of a sighting at squared range d2 (0: not seen).
    float ComputeSighting(SUnit* target, float d2, SContact* contact);
    // The plot's contact on the target, null when it has none.
    SContact* FindContact(SUnit* target);

    // Chances per 180 s of watching: of catching a periscope or snorkel by
    // sea state and the boat's speed, and of seeing a torpedo's track by the
    // light and its distance.
    static float GetPeriscopeChance(int seaState, float speed);
    static float GetTorpedoChance(float light, float distance);

    void SetWatchPosted(bool bPosted);
    bool IsWatchPosted() const;
    float GetWatchStrength() const { return m_fRaiseFraction; }
    void SetWatchStrength(float s) { m_fRaiseFraction = s; }
    float GetAccumulatedTime() const { return m_fAccumulated; }
    // The dwell the next sighting credits (tests and the stations set it).
    void SetDwell(float dwell) { m_fDwell = dwell; }

    // The light level (0..1) at a point of the world, as the rendered sky
    // gives it; without one the day is taken as bright.
    using LightLevelFn = float (*)(const RVector3& at);
    static void SetLightSource(LightLevelFn fn) { s_pLightLevel = fn; }

protected:
    int LoadState(PFile* file) override;
    int StoreState(PFile* file) override;

    float m_fMaxRange2 = 1.6e9f;
    float m_fAccumulated = 0.0f;
    // The sun's elevation (radians) when the look began.
    float m_fSunElevation = 0.5f;
    static LightLevelFn s_pLightLevel;
};
