#pragma once

#include "ai/AIVesselNavigator.h"

// A depth order: a word not read, the depth, and its kind (5: the depth
// given; 0 surface, 1 periscope depth, 2 40 m).
struct AIDepthOrderRecord
{
    int32_t nUnused;
    float fDepth;
    int32_t nKind;
};

// The vessel navigator with depth orders: it holds the ordered depth and
// reports when the boat has reached it.
class AISubmarineNavigator : public AIVesselNavigator
{
public:
    AISubmarineNavigator() = default;
    AISubmarineNavigator(const AISubmarineNavigator& other) = default;
    ~AISubmarineNavigator() override;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;

    // A depth in metres (a positive value is taken as below the surface).
    void SetDepth(float depth);
    bool SetDepthMode(int32_t mode);
    bool OnDepthOrder(const AIDepthOrderRecord* record);

    float GetOrderedHeight() const { return m_fOrderedHeight; }
    // A depth change under way with the boat still above the ordered depth.
    bool IsDiving() const { return (GetMode() & NAV_DEPTH_CHANGE) && m_fCurrentHeight > m_fOrderedHeight; }
    float GetCurrentHeight() const { return m_fCurrentHeight; }

    // The periscope depth of a boat with no unit bound.
    static constexpr float DEFAULT_PERISCOPE_DEPTH = 20.0f;
    static constexpr float DEEP_DEPTH = 40.0f;
    // How near the ordered depth counts as reached.
    static constexpr float DEPTH_REACHED = 1.5f;

    float m_fOrderedHeight = 0.0f;
    float m_fCurrentHeight = 0.0f;
};
