#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/URect.h"
#include "render/BImage.h"
#include "scene/RPreviewScene.h"
#include "shell/CClip.h"

class IImgOvly;
class ITrackball;
class RMaterialLibrary;
class RNode;
class RObject;
class RPreviewScene;
class UNumberedProfile;

// The boat screen: the player's boat of the chosen mission turning in 3D in
// a picture on the screen, its description, and the insignia painted on its
// tower, which the sim is handed when the mission starts.
class CClipSub : public CClip
{
public:
    static constexpr int32_t ID_TARGET = 7320;
    static constexpr int32_t ID_TRACKBALL = 7321;
    static constexpr int32_t ID_INSIGNIA_LEFT = 7322;
    static constexpr int32_t ID_INSIGNIA_RIGHT = 7323;
    static constexpr int32_t ID_INSIGNIA_FRONT = 7324;
    static constexpr int32_t ID_INSIGNIA = 7325;
    static constexpr int32_t ZOOM_LEVELS = 5;

    explicit CClipSub(const char* dsfName);
    ~CClipSub() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoReadScript(UNumberedProfile& profile) override;
    void DoControlChange(int32_t controlId) override;
    void DoControlActuate(int32_t controlId) override;

    // Shows the model of a unit class (Sim/Units/<class>.UDF's Model); false
    // when the class or its model cannot be read (the boat shown stays).
    bool ShowClass(const char* className);
    // Insignia i of the list on the tower and on the three pictures; a
    // negative i hides them.
    void SelectInsignia(int32_t index);
    void NextInsignia(bool backwards);
    void SetBoatAngle(int32_t degrees);
    void SetZoom(int32_t level);
    // The scene into the target picture.
    void Draw();
    // Fills the description list from Text/<language>/Units/<name>.txt.
    void LoadUnitText(const char* name);
    // The boat on show and its model's name; null and empty when none is.
    RObject* Boat() const { return m_pPreview ? m_pPreview->m_pModel : nullptr; }
    const char* ModelName() const { return m_pPreview ? m_pPreview->m_sModelName.GetString() : ""; }
    RMaterialLibrary* BoatMaterials() const
    {
        return m_pPreview ? m_pPreview->m_spModelLibrary.Get() : nullptr;
    }

    IImgOvly* m_pTargetOvly = nullptr;
    TPtr<BImage> m_spTarget;
    ITrackball* m_pTrackBall = nullptr;
    IImgOvly* m_pInsigLeft = nullptr;
    IImgOvly* m_pInsigRight = nullptr;
    IImgOvly* m_pInsigFront = nullptr;
    URect m_rRender = { 0, 0, 0, 0 };
    std::unique_ptr<RPreviewScene> m_pPreview;
    int32_t m_nBoatAngle = 90;
    float m_aCameraPos[3] = { 0.0f, 4.0f, -120.0f };
    float m_fBoatSize = 0.0f;
    int32_t m_nZoom = 2;
    PPath m_InsigniaFolder;
    UStringList m_InsigniaList;
    int32_t m_nInsignia = 0;
    // How many times the scene was drawn into the picture.
    int32_t m_nDrawCount = 0;

protected:
    void OnSelection(int32_t position) override;

private:
    void BuildScene();
    void FreeScene();
    class SWorld* m_pOwnWorld = nullptr;
    void ApplyZoom();
    // The insignia that is current: the career's in a campaign, else the
    // shell's own.
    const char* CurrentInsignia() const;
    void StoreInsignia(const char* name);
    // The player's boat by its class and name: a single mission's first unit
    // under human control, a campaign's boat from the career. False when
    // there is nothing to read them from.
    bool FindScenarioBoat(const char* scenarioName, std::string& className, std::string& boatName);
    bool FindCareerBoat(std::string& className, std::string& boatName);
};
