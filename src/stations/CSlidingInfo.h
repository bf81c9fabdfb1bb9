#pragma once

#include <cstdint>
#include <memory>

#include "engine/TPtrMgr.h"
#include "engine/URect.h"
#include "engine/UString.h"
#include "engine/UStringList.h"
#include "render/BImage.h"
#include "scene/RPreviewScene.h"
#include "sim/game/CUnitDB.h"
#include "sim/station/CSlidingPanel.h"

class IImgOvly;
class IPopupMenu;
class ITxtOvly;
class RMaterialLibrary;
class RNode;
class RObject;
class RPreviewScene;

// The recognition browser that slides out over any station (key R): the
// player picks a nation, a type and a class from the units databases and
// sees the class's model turning in a small scene of its own, drawn into an
// image, with its length, beam or span, speed, draft or height,
// displacement and mast height. Layout "SLInfo.dsf".
class CSlidingInfo : public CSlidingPanel
{
public:
    CSlidingInfo();
    ~CSlidingInfo() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoMenuSelect(int32_t menuId, int32_t item) override;
    void DoControlChange(int32_t controlId) override;
    void DoControlActuate(int32_t controlId) override;
    void Show(bool shown) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;

    // Each only when it changes the choice.
    void SelectNation(int32_t nation);
    void SelectType(int32_t type);
    void SelectClass(int32_t index);
    // Loads and shows a model of the sim's Models folder; false, with the
    // shown model kept, when it cannot be read.
    bool ShowModel(const char* name);
    // The model on show in the panel's scene, null when there is none.
    RObject* Model() const { return m_pPreview ? m_pPreview->m_pModel : nullptr; }
    const char* ModelName() const { return m_pPreview ? m_pPreview->m_sModelName.GetString() : ""; }
    void SetHeading(int32_t degrees);
    void SetZoom(int32_t level);
    void Render();

    // The nation selector's entries: the nation number of the units
    // database an entry opens, 0 for the merchant entry.
    static constexpr int32_t NATION_COUNT = 11;
    static constexpr int32_t MERCHANT_NATION = 10;
    static int32_t DatabaseNation(int32_t nation);
    static constexpr int32_t WARSHIP_TYPES = 16;
    static constexpr int32_t MERCHANT_TYPES = 4;
    static constexpr int32_t FIRST_AIRCRAFT_TYPE = 11;
    static constexpr int32_t ZOOM_LEVELS = 5;
    // The type code of a type index for the nation; null outside its list.
    static const char* TypeCode(int32_t nation, int32_t type);
    // The category of the classes of a type: "M", "A" or "N".
    static const char* TypeCategory(int32_t nation, int32_t type);
    // The view the panel keeps between openings, back to how a mission
    // starts.
    static void ResetStatics();

    // The view kept between openings.
    struct ViewState
    {
        int32_t nation = 0;
        int32_t type = 9;
        int32_t classIndex = 2;
        int32_t zoom = 2;
        int32_t heading = 90;
        float shift = 0.0f;
        float height = 0.0f;
    };
    static ViewState c_view;

    IImgOvly* m_pTargetOvly = nullptr;
    TPtr<BImage> m_spTarget;
    ITxtOvly* m_pRotation = nullptr;
    IControl* m_pLeft = nullptr;
    IControl* m_pRight = nullptr;
    ITxtOvly* m_pTextLength = nullptr;
    ITxtOvly* m_pTextBeam = nullptr;
    ITxtOvly* m_pTextSpeed = nullptr;
    ITxtOvly* m_pTextDraft = nullptr;
    ITxtOvly* m_pTextDisp = nullptr;
    ITxtOvly* m_pTextMast = nullptr;

    // -1 until chosen.
    int32_t m_nNation = -1;
    int32_t m_nType = -1;
    int32_t m_nClass = -1;
    int32_t m_nZoom;
    int32_t m_nHeading;
    float m_fShift;
    float m_fHeight;
    bool m_bAircraft = false;
    float m_fSpeed = 0.0f;
    float m_fDisplacement = 0.0f;
    // Whether each type of the shown nation's list has classes.
    bool m_abTypeHasClasses[WARSHIP_TYPES] = {};
    UStringList m_ClassNames;
    // The database each class came from (for the merchant entry, which
    // gathers every nation's merchants).
    int32_t m_aClassNation[64] = {};

    float m_fTurnStep = 0.0f;
    uint32_t m_uTurnDeadline = 0;
    float m_fShiftRate = 0.0f;
    float m_fHeightRate = 0.0f;
    float m_fWidth = 0.0f;
    float m_fModelHeight = 0.0f;
    float m_aCamera[3] = { 0.0f, 0.0f, -120.0f };
    uint32_t m_uLastFrame = 0;
    bool m_bRedraw = false;
    int32_t m_nRenderCount = 0;

    CUnitDB m_db;
    TPtr<BImage> m_spArrow;
    std::unique_ptr<RPreviewScene> m_pPreview;
    URect m_rRender;

private:
    // The classes of a category and type code in the nation's database
    // (every bundled nation's for the merchant entry), once each.
    void CollectClasses(int32_t nation, const char* category, const char* code, UStringList& out,
        int32_t* nations, int32_t limit);
    IPopupMenu* TypeSelector() const;
    void ShowTexts();
    void ApplyCamera();
    void ApplyShift();
    void BuildScene();
    void FreeScene();
    const char* Format(int32_t index, const char* fallback) const;
    void SetNumberText(ITxtOvly* overlay, int32_t format, const char* fallback, float value);
};

CSlidingPanel* CreateSlidingInfo(int32_t kind);
