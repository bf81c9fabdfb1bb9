#pragma once

#include <cstdint>
#include <vector>

#include "sim/station/CStation.h"

class IImgOvly;
class IListBox;
class IRotImage;
class SContact;

// The hydrophone station (module 13): the listening direction turned by two
// hand wheels, the arrow keys or a click on the bearing dial, the operator's
// switch, and the list of the contacts heard with the time and the bearing
// they were heard on. The sound control plays what lies in the listening
// direction; the station lists what it plays. Layout "Sonar.DSF".
class CSonar : public CStation
{
public:
    // Kinds of contact: the row format of the layout's [STRINGS] by index.
    enum : int32_t {
        SONAR_MERCHANT = 1,
        SONAR_WARSHIP = 2,
        SONAR_SUBMARINE = 3,
        SONAR_TORPEDO = 4,
        SONAR_KINDS = 5,
    };
    struct SHeard
    {
        int32_t nKind = SONAR_WARSHIP;
        SContact* pContact = nullptr;
        float fBearing = 0.0f; // degrees from the bow
        float fTime = 0.0f; // world time heard
        int32_t nHours = 0;
        int32_t nMinutes = 0;
    };

    CSonar(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CSonar() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoReadScript(UNumberedProfile& profile) override;
    void DoUpdate() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoOverlayHover(IOverlay* overlay, bool entering) override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;

    static CSimModule* CreateModule(
        int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);

    // The kind of a heard unit from the noise the sound control gives it.
    static int32_t KindOfNoise(int32_t noise);
    // A difference of bearings brought into (-pi, pi].
    static float BearingDifference(float to, float from);

    // The hydrophones' bearing from the bow (the boat control keeps it).
    float GetBearing() const;
    void SetBearing(float bearing);
    bool IsListening();
    // One frame's turning by dt seconds of the real-time clock.
    void Turn(float dt, bool shift, bool ctrl);
    void UpdateContacts();
    void FillList();
    const std::vector<SHeard>& GetHeard() const { return m_aHeard; }

    IRotImage* m_pDialRotate = nullptr;
    IOverlay* m_pDarkMap = nullptr;
    IImgOvly* m_pWheelL = nullptr;
    IImgOvly* m_pWheelR = nullptr;
    IListBox* m_pContactListBox = nullptr;
    float m_fRate = 0.0f;
    bool m_bSeeking = false;
    float m_fSeekBearing = 0.0f;
    bool m_bDragging = false;
    int32_t m_nWheelCentreX = 0;
    int32_t m_nWheelRadius = 1;
    uint32_t m_uLastWheelFrame = 0;
    int32_t m_nWheelFrame = 0;
    // The world's clock at the last frame: the wheels turn with the world,
    // faster under time compression and not at all while it is paused.
    float m_fLastWorldTime = 0.0f;
    bool m_bShift = false;
    bool m_bCtrl = false;
    // The row formats of the layout, checked against the time text and
    // the bearing.
    const char* m_apFormats[SONAR_KINDS] = {};

private:
    void ShowListening(bool listening);
    void StepWheels(int32_t step);
    void ShowWheelCursor(int32_t x);
    SHeard* FindHeard(const SContact* contact);
    void Hear(SContact* contact);

    std::vector<SHeard> m_aHeard;
};
