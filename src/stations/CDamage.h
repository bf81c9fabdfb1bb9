#pragma once

#include <cstdint>

#include "engine/UColor.h"
#include "sim/station/CStation.h"
#include "ui/IDialog.h"

class IDialLinear;
class IRect;
class IRotImage;
class UStringList;

// The repair notes that pop up over the damage control station: the five
// places of the repair queue with each sub-system's estimated repair time.
// A left click on a place's marker raises its sub-system, any other button
// takes it out of the queue; the station below does both (messages 3401 and
// 3402 with the place).
class CDamageNotes : public IDialog
{
public:
    CDamageNotes();

    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;

    // The station's texts: the damage levels, then the sub-systems' names.
    const UStringList* m_pStrings = nullptr;
};

// The damage control station (module 9): a cut-away plan of the boat with
// every damaged sub-system coloured by its state, dials for the hull, the
// air, the flooding and the fire, one icon per crew member, and the repair
// queue of five places the player fills by clicking the plan. The boat
// control keeps the order of repairs; the station shows it every frame and
// changes it through the boat control.
class CDamage : public CStation
{
public:
    CDamage(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CDamage() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoOverlayHover(IOverlay* overlay, bool entering) override;
    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoReadScript(UNumberedProfile& profile) override;

    static constexpr int32_t SYSTEMS = 27;
    static constexpr int32_t PLACES = 5;
    static constexpr int32_t EMPTY = -1;

    // The layout of a boat type 0..3 (Type II, VII, IX, XXI).
    static const char* LayoutName(int32_t boatType);

    // The repair queue: the sub-systems in order of priority, EMPTY for a
    // free place. Raising puts a sub-system just behind the fire and flood
    // parties at the head (a new one takes the first free place, or the last
    // when all are taken); removing closes the gap. Both hand the boat
    // control the new priorities (5 for the head down to 1).
    struct Queue
    {
        int32_t aPlaces[PLACES] = { EMPTY, EMPTY, EMPTY, EMPTY, EMPTY };
        int32_t Find(int32_t s) const;
        void Raise(int32_t s);
        void Remove(int32_t s);
        void Renumber() const;
        // The boat control's order, up to its first empty place.
        void ReadFromBoat();
    };

    // The dials' readings with the game's random numbers: a rising flood
    // rate and a fire flicker. u is uniform in 0..1.
    static float JitterFloodRate(float rate, float u);
    static float JitterFire(float fire, float u);

    struct Record
    {
        int32_t nLevel = 0;
        int32_t nIndex = 0;
        IRect* apRects[3] = { nullptr, nullptr, nullptr };
    };

    Record m_aRecords[SYSTEMS];
    Queue m_Queue;
    IRotImage* m_pDialHull = nullptr;
    IRotImage* m_pDialCO2 = nullptr;
    IRotImage* m_pDialFlood = nullptr;
    IDialLinear* m_pDialFloodRate = nullptr;
    IRotImage* m_pDialFire = nullptr;
    float m_fHullAngle = 0.0f;
    float m_fCO2Angle = 0.0f;
    float m_fFloodAngle = 0.0f;
    float m_fFireAngle = 0.0f;
    UColor m_aColors[4];
    CDamageNotes* m_pNotes = nullptr;
    bool m_bShowAll = false;
    int32_t m_nCrew = 0;
    // The crew icons beyond the layout's own first one.
    int32_t m_nCrewIcons = 0;

    static CSimModule* CreateModule(
        int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);

private:
    void Prompt(int32_t i, char* out, size_t size) const;
    void RefreshNotes();
    int32_t SystemOfOverlay(const IOverlay* overlay) const;
};
