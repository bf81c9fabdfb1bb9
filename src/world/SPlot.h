#pragma once

#include "systems/SSystem.h"

#include "world/SPlotKeyTable.h"

#include <cstdint>

class SContact;
class SContactReport;
class SGeoPosition;
struct ContactAimNode;
class SUnitGroup;

// A contact plot: what one unit, group or alignment knows about the others.
// Sensors file reports into it; it merges them into one contact per known
// unit, tells its owner about new, changed and lost contacts, and forgets
// what has not been detected for too long.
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
    SContact* FindContactByUnitId(int32_t id, int minLevel) const;
    SContact* FindMatchingContact(SContact* contact) const;
    SContact* AddContact(SUnit* unit);
    // Tells the owner the contact is lost and unlinks it; the caller deletes it.
    void DropContact(SContact* contact);
    void RemoveContactForUnit(SUnit* unit);
    void UpdateLocal();

    // The friendly and hostile lists: only contacts whose alignment is known,
    // never a contact known destroyed.
    SContact* GetFirstFriendlyContact() const;
    SContact* GetNextFriendlyContact(SContact* previous) const;
    SContact* GetFirstHostileContact() const;
    SContact* GetNextHostileContact(SContact* previous) const;
    SContact* FindContactFrom(SContact* start, bool bByAlignment, bool bFriendly) const;

    // Filing a report: the record a sensor fills (contact and report made
    // when missing; null for an unknown unit), then merged.
    SContactReport* GetReport(int32_t targetId, int32_t observerId, int32_t sensorType);
    void ProcessReport(SContactReport* report);
    SContact* AddSharedReport(int32_t targetId, int32_t reporterId);
    void ReportFriendlyUnit(SUnit* unit);
    SContact* MergeContact(SContact* other, bool bNotify);
    void MergePlot(SPlot* other, bool bNotify);

    // The contacts a shot from the gun along the bearing and elevation (up
    // positive) would meet within the tolerance (radians), sorted by flight
    // time; null when none. The caller owns the list (DeleteAimList).
    ContactAimNode* FindContactsInLineOfFire(float tolerance, const SGeoPosition& gun, float bearing,
        float elevation, float projectileSpeed, bool bBallistic, SUnit* excluded);

    SUnitGroup* GetOwnerGroup() const { return m_pOwnerGroup; }
    void SetOwnerGroup(SUnitGroup* g) { m_pOwnerGroup = g; }
    float GetAgeLimit() const { return m_fAgeLimit; }
    void SetAgeLimit(float s) { m_fAgeLimit = s; }

    // The owner's alignment for the friendly and hostile lists: the owner
    // unit's friendly alignment, else the owner group's, else the plot's.
    int32_t GetListAlignment() const;
    // Whether the owner unit is a submarine under water (it keeps its picture
    // to itself then).
    bool IsOwnerSubmerged() const;

    SContact* m_pFirstContact = nullptr;
    float m_fAgeLimit = 1800.0f;
    int32_t m_nNextContactNumber = 1;
    SUnitGroup* m_pOwnerGroup = nullptr;

private:
    // A new contact: the owner's units hear of it, then the top handler.
    void NotifyNewContact(SContact* contact);
    // Events for an old contact whose knowledge bits moved.
    void NotifyChanged(SContact* contact, uint32_t oldBits, bool bJustMade);
    void AgeContacts();
    // Block reading inside the scope that Load opens (SPlotSave.cpp).
    int LoadBlock(PFile* file);

    // The first contact of the list on each unit id: every sensor report
    // and every friendly unit's report looks its contact up, and a plot of
    // a big fleet holds hundreds. Contacts without unit are not indexed.
    void IndexContact(SContact* contact);
    void UnindexContact(SContact* contact);
    void RebuildContactIndex();
    SPlotKeyTable<int32_t> m_contactsByUnitId;
    // The same by the unit itself: a unit that has gone may still be asked
    // after, and its id can no longer be read.
    SPlotKeyTable<const SUnit*> m_contactsByUnit;
    // The end of the contact list, where new contacts go (null: not known).
    SContact* m_pLastContact = nullptr;
};

// How far a track has grown after the seconds it has been tracked: over half
// an hour for the first factor, ten minutes for the second, each capped by
// the first or second of the limits when they are given.
struct SPlotGrowthLimits
{
    float fFirstMax = 1.0f;
    float fSecondMax = 1.0f;
};
float PlotGrowthFirst(float seconds, const SPlotGrowthLimits* limits);
float PlotGrowthSecond(float seconds, const SPlotGrowthLimits* limits);

// Whether a unit is a submarine under water.
bool IsSubmergedSubmarine(SUnit* unit);
