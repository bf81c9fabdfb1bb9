#pragma once

#include "ai/AIDirectorOfficer.h"

class SDirectorTorpedo;

// The officer of a submarine's torpedo director (director 6). It fills in
// the director's settings (spread, depth, run range, pattern leg) and fires
// a salvo of three through it, unless a friend lies in the torpedoes' path;
// with fire mode 2 it reports readiness to the captain instead.
class AITorpedoDirectorOfficer : public AIDirectorOfficer
{
public:
    AITorpedoDirectorOfficer() = default;

    void Update(float dt) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    bool SetTarget(SContact* contact, uint32_t flags) override;
    bool OrderFire(SContact* contact, int32_t mode, int32_t count) override;

    // Writes the spread into both spread settings of the director and has
    // it solve again.
    void SetSpread(float angle);
    SDirectorTorpedo* GetTorpedoDirector() const;

    int32_t m_nSalvoSize = 3;

protected:
    // The contacts near the torpedoes' track, nearest first (the caller
    // deletes the list); null without a plot.
    virtual ContactAimNode* ContactsInTorpedoPath(float course, float speed);
};
