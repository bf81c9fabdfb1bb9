#pragma once

#include "systems/SSystem.h"

constexpr uint32_t COMM_TYPE_RADIO = 47;
constexpr uint32_t HULL_TYPE_BRIDGE = 49;
constexpr uint32_t HULL_TYPE_DECK = 51;
constexpr uint32_t HULL_TYPE_FLIGHT_DECK = 52;

// A radio (system category 7, type 47): its nominal range and when it last
// sent. The unit sends through its first radio that is switched on.
class SCommunication : public SSystem
{
public:
    SCommunication();
    SCommunication(uint32_t type, UProfile* systemProfile, SUnit* unit);
    explicit SCommunication(SUnit* unit)
        : SCommunication(COMM_TYPE_RADIO, nullptr, unit)
    {
    }
    SCommunication(const SCommunication& source, SUnit* unit);

    int Load(PFile* file) override;
    int Store(PFile* file) override;

    float m_fNominalRange = 1000000.0f;
    // World time of the last transmission.
    float m_fLastSendTime = -1000.0f;
};

// The bridge (type 49): a place on the hull that is hit and burns.
class SBridge : public SSystem
{
public:
    SBridge();
    explicit SBridge(SUnit* unit);
    SBridge(const SBridge& source, SUnit* unit);

    bool Reset() override;
    bool BindModelNode(const char* name) override;
    void Update(float) override { }
    void ApplyHit(int area, int kind, int unused) override;
    void Repair(float dt) override { SSystem::Repair(dt); }
    int Load(PFile* file) override;
    int Store(PFile* file) override;
};

// A deck (type 51; the first deck of a carrier is its flight deck, type 52).
class SDeck : public SSystem
{
public:
    SDeck();
    explicit SDeck(SUnit* unit);
    SDeck(const SDeck& source, SUnit* unit);

    void Update(float) override { }
    void ApplyHit(int area, int kind, int unused) override;
    void Repair(float dt) override { SSystem::Repair(dt); }
    int Load(PFile* file) override;
    int Store(PFile* file) override;
};
