#pragma once

#include "ai/AIEmplacementCmdrBase.h"
#include "ai/AIEmplacementTacBase.h"
#include "ai/AIUnit.h"

#include <cstdint>

class AIDirectorBattery;
class AITacContact;

// The unit AI of a shore battery or other emplacement: it cannot move, so
// its crew is the gun directors' officers (main, secondary and
// anti-aircraft) under its tactical commander.
class AIEmplacement : public AIUnit
{
public:
    AIEmplacement() = default;
    AIEmplacement(const AIEmplacement& other);
    ~AIEmplacement() override;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    bool Initialize(SUnit* pUnit, uint32_t nFlags) override;
    // Every cloned emplacement AI is a shore-defence AI.
    AIObject* CopyForUnit(SUnit* unit) override;

    void ForgetContact(SContact* contact);
    AICommander* GetCaptain() const;

    AIDirectorBattery* m_pMainDirectors = nullptr;
    AIDirectorBattery* m_pSecondaryDirectors = nullptr;
    AIDirectorBattery* m_pAADirectors = nullptr;

protected:
    bool CreateCrew(SUnit* unit);
};

// The emplacement's tactical commander: a contact scan every 30 s, a target
// under the rules of engagement and fire orders to the batteries.
class AITacEmplacement : public AIEmplacementTacBase
{
public:
    // Hostiles nearer than this are engaged whatever the initiative.
    static constexpr float CLOSE_RANGE = 12000.0f;
    static constexpr float SCAN_PERIOD = 30.0f;

    AITacEmplacement() = default;
    AITacEmplacement(const AITacEmplacement& other) = default;
    ~AITacEmplacement() override = default;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    bool SetTarget(SContact* contact) override;
    bool SetTarget2(SContact* contact, intptr_t mode, intptr_t a) override;
    virtual void OnGroupEngaged() { }

    AIEmplacement* GetEmplacement() const;

private:
    void Scan();
    bool MayEngage();
};

// The shore-defence unit AI the factory makes for every emplacement; it
// makes and owns its tactical commander.
class AIShoreDefense : public AIEmplacement
{
public:
    static constexpr uint32_t CLASS_CODE = 51;

    AIShoreDefense();
    AIShoreDefense(const AIShoreDefense& other, SUnit* unit);
    ~AIShoreDefense() override;
};

// Commander of a group of emplacements.
class AIEmplacementCmdr : public AIEmplacementCmdrBase
{
public:
    AIEmplacementCmdr();
    AIEmplacementCmdr(const AIEmplacementCmdr& other);
    ~AIEmplacementCmdr() override = default;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    AIObject* CopyCommander() override;
    AIEmplacementCmdr* CloneCommander(const AIEmplacementCmdr* source);
};

// What a submarine should do about its air and batteries: 0 nothing, 1
// snorkel, 2 surface.
int32_t RechargeDecision(AIUnit* submarine);
