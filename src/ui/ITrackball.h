#pragma once

#include <cstdint>

#include "ui/ICmpsitr.h"
#include "ui/IControl.h"

class IDialog;
class IOverlay;
class UNumberedProfile;

// Trackball flags.
constexpr uint32_t TRACKBALL_HOVER_CURSOR = 0x0020;
constexpr uint32_t TRACKBALL_ROTATE_CURSOR = 0x0040;
constexpr uint32_t TRACKBALL_ZOOM_CURSOR = 0x0080;
constexpr uint32_t TRACKBALL_ZOOM_DRAG = 0x0400;
constexpr uint32_t TRACKBALL_ROTATE_DRAG = 0x0800;
constexpr uint32_t TRACKBALL_PITCH = 0x1000;
constexpr uint32_t TRACKBALL_ELEVATION = 0x2000;
constexpr uint32_t TRACKBALL_LEFT_ZOOM = 0x8000;
constexpr uint32_t TRACKBALL_ZOOMING = 0x10000;

// An invisible area through which the mouse turns and zooms a 3D view:
// dragging with the right button turns it (yaw, and pitch or elevation),
// dragging with the middle button (or the left, when allowed) changes the
// distance, and the wheel steps it. The control keeps the three values in
// their limits and reports each change; its owner places its camera by them.
class ITrackball : public IControl
{
public:
    ITrackball(UProfile& profile, const char* section);
    ~ITrackball() override;
    // The dialog's creator of TRACKBALL sections.
    static IControl* Create(IDialog* dialog, UNumberedProfile& profile, const char* section);

    void Move(const UPoint& offset) override;
    void MoveTo(const UPoint& pt) override;
    void Resize(int32_t width, int32_t height) override;
    void DoUpdate() override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoRButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoMButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoRButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoMButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;
    void DoMouseWheel(IOverlay* overlay, const UPoint& pt, int32_t amount, bool shift, bool ctrl) override;

    IOverlay* GetArea() const { return m_pArea; }
    bool IsZoomAllowed() const { return m_bZoomAllowed; }

    IOverlay* m_pArea = nullptr;
    float m_fYaw = 0.0f;
    // The elevation (a height) or the pitch (radians), by the mode.
    float m_fElevation = 0.0f;
    float m_fMin = 0.0f;
    float m_fMax = 0.0f;
    float m_fDistance = 0.0f;
    float m_fDistanceMin = 0.0f;
    float m_fDistanceMax = 0.0f;
    float m_fWheelStep = 0.0f;
    ICmpsitr::Cursor m_HoverCursor;
    ICmpsitr::Cursor m_RotateCursor;
    ICmpsitr::Cursor m_ZoomCursor;
    ICmpsitr::Cursor m_SavedCursor;
    // Zooming is allowed from construction. It is a switch of its own, not
    // a flag bit, so that the keyboard focus coming and going leaves it be.
    bool m_bZoomAllowed = true;

private:
    void StartDrag(IOverlay* overlay, uint32_t bits, const ICmpsitr::Cursor& cursor, uint32_t cursorFlag);
    // The last button let go: the drag ends.
    void EndDrag();
    void Freeze(bool frozen);
    void ShowCursor(const ICmpsitr::Cursor& cursor, uint32_t flag);
    bool m_bInside = false;
};
