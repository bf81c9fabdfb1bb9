#pragma once

#include "systems/SSystem.h"

class SContact;
class SUnitGroup;

// A contact plot: what one unit, group or alignment knows about the others.
class SPlot : public SSystem
{
public:
    SPlot();
    explicit SPlot(SUnit* unit);
    SPlot(const SPlot& source, SUnit* unit);
    ~SPlot() override;

    bool Reset() override;
    void Update(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    SContact* GetFirstContact() const { return m_pFirstContact; }
    SContact* FindContactForUnit(SUnit* unit) const;
    SContact* AddContact(SUnit* unit);
    // Tells the owner the contact is lost and unlinks it; the caller deletes it.
    void DropContact(SContact* contact);
    void RemoveContactForUnit(SUnit* unit);
    void UpdateLocal();

    SUnitGroup* GetOwnerGroup() const { return m_pOwnerGroup; }
    void SetOwnerGroup(SUnitGroup* g) { m_pOwnerGroup = g; }

    SContact* m_pFirstContact = nullptr;
    float m_fAgeLimit = 1800.0f;
    int32_t m_nNextContactNumber = 1;
    SUnitGroup* m_pOwnerGroup = nullptr;
};
