#pragma once

#include "ai/AIVessel.h"

#include <cstdint>

// The unit AI of a submarine. Its navigator keeps depth orders, its captain
// dives away from escorts, and its torpedoes are fired through the torpedo
// director. It also works the boat's diesels and snorkel for the captain.
class AISubmarine : public AIVessel
{
public:
    static constexpr uint32_t CLASS_ID = 5;

    AISubmarine();
    AISubmarine(const AISubmarine& other);
    ~AISubmarine() override;

    // Makes the submarine navigator (when there is none yet), then the rest
    // of the crew as any vessel.
    bool Initialize(SUnit* pUnit, uint32_t nFlags) override;
    AIWeaponBattery* GetTorpedoBattery() override;

    // Orders a depth in metres (positive below the surface); false without
    // a submarine navigator.
    bool SetDepth(float depth);
    // Diesels on: every stopped diesel starts, charging the batteries. Off:
    // every diesel stops and the motors run from the batteries.
    void SetDiesels(bool bOn);
    // Raises or lowers the snorkel; true when lowered, or when raised and
    // the boat is now snorkelling. False for a boat without a snorkel.
    bool RaiseSnorkel(bool bUp);
    // Tries the snorkel: 2 without one or when it will not come up (it is
    // left as tried); otherwise it is put back as it was and the answer is
    // 1 when it was up, 0 when it was down.
    int32_t TestSnorkel() override;

protected:
    AIVessel* MakeCopy() const override;
};
