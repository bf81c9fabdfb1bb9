#pragma once

#include "systems/SWeapon.h"

#include <vector>

class SContact;
struct ContactAimNode;

// Director bits of the system flag word.
enum : uint32_t {
    DIRECTOR_FLAG_DEAD_RECKONING = 0x800,
    DIRECTOR_FLAG_RADAR = 0x1000,
};

// A fire-control director (system category 5): gun (43), torpedo (42),
// depth-charge attack (41) or generic (40). It serves the weapons whose
// director number is its own, tracks one target, grades its solution by how
// long it has tracked it and spreads ordered salvos over its weapons.
class SWeaponDirector : public SSystem
{
public:
    SWeaponDirector();
    SWeaponDirector(uint32_t type, SUnit* unit, int32_t number);
    SWeaponDirector(const SWeaponDirector& source, SUnit* unit);
    ~SWeaponDirector() override;

    bool Reset() override;
    bool BindModelNode(const char* name) override;
    void Update(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    virtual void TrackTarget(float dt);
    virtual bool CanFire(int count);
    virtual bool SetTarget(SContact* contact);
    virtual bool DropTarget(SContact* contact);
    virtual void SetManualSolution(float bearing, float range, float height, float course, float speed);
    virtual void OrderSalvo(int count, float interval);
    // Start-up of a ship's main directors once the unit is complete.
    virtual void Start() { }

    void InitState();
    // Links a weapon once; the weapon then belongs to this director.
    void AddWeapon(SWeapon* weapon);
    void RemoveWeapon(SWeapon* weapon);
    float GetSolutionQuality() const;
    // The director's own aim errors, shrinking as the solution matures.
    float GetElevationError() const;
    float GetBearingError() const;
    void SetTargetContact(SContact* contact);
    void SetDeadReckoning(bool on);
    void SetTargetSolution(float bearing, float range, float height, float course, float speed);
    void ClearTargets();
    SWeapon* FindReadyWeapon();
    int CountReadyRounds();
    float GetWeaponMaxRange(SWeapon* weapon) const;
    bool GetRangeSpan(float* min, float* max) const;
    void StowWeapons();
    ContactAimNode* PredictHits(float tolerance);
    void AddQueuedContact(SContact* contact);
    bool RemoveQueuedContact(SContact* contact);

    int32_t GetDirectorNumber() const { return m_nDirectorNumber; }
    SContact* GetTargetContact() const { return m_pTgtContact; }
    int32_t GetSalvoRemaining() const { return m_nSalvoRemaining; }

protected:
    // Fires the next weapon of a salvo in progress once the time since the
    // last one exceeds minimumGap and the salvo interval; a torpedo director
    // hands each tube set its tube value first.
    void ContinueSalvo(float minimumGap, const float* tubeValue);
    void StepTracking(float dt);
    int StoreState(PFile* file);
    int LoadState(PFile* file);
    // After a refused block: no weapons, no target, the fault passed to an
    // outer reading scope; -1.
    int RefuseLoaded(PFile* file, const char* reason);

public:
    int32_t m_nDirectorNumber = 0;
    std::vector<SWeapon*> m_aWeapons;
    // Index of the weapon that fires next in a salvo, -1 for none.
    int32_t m_nSalvoCursor = -1;
    int32_t m_nNumWeapons = 0;
    int32_t m_nGunCount = 0;
    int32_t m_nSalvoRemaining = 0;
    float m_fTimeSinceSalvoShot = 0.0f;
    float m_fSalvoInterval = 0.0f;
    bool m_bSolutionChanged = false;
    float m_fTrackingTime = 0.0f;
    float m_fSolutionTime = 5.0f;
    float m_fElevationError = 0.0f;
    float m_fBearingError = 0.0f;
    float m_fTgtBearing = 0.0f;
    float m_fTgtRange = 10000.0f;
    float m_fTgtHeight = 0.0f;
    float m_fTgtCourse = 0.0f;
    float m_fTgtSpeed = 0.0f;
    SContact* m_pTgtContact = nullptr;
    std::vector<SContact*> m_aQueuedContacts;
};
