#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "render/BImage.h"
#include "ui/IControl.h"

class IDialog;
class IImgOvly;
class IOverlay;
class UNumberedProfile;

// Frames a multi-image control shows at most.
constexpr int32_t MULTI_IMAGE_FRAMES_MAX = 16;

// One of several frames of one image, chosen by the state: a multi-position
// switch drawn as pictures. Each left click shows the next frame, wrapping
// after the last, and actuates the control.
class IMultiImage : public IControl
{
public:
    IMultiImage(UProfile& profile, const char* section, bool show);
    ~IMultiImage() override;
    // The dialog's creator of MULTI sections.
    static IControl* Create(IDialog* dialog, UNumberedProfile& profile, const char* section);

    void DoStateChange(int32_t state) override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;

    IImgOvly* GetOverlay() const { return m_pOverlay; }
    int32_t GetCount() const { return m_nCount; }

    TPtr<BImage> m_spImage;
    IImgOvly* m_pOverlay = nullptr;
    float m_aFrames[MULTI_IMAGE_FRAMES_MAX][4];
    int32_t m_nCount = 0;
};
