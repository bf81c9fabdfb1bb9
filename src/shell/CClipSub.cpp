/*
 * Shows a submarine in 3D inside a picture on the screen, with its description text and a choice
 * of insignia. DoReadScript finds the overlays, makes the target image and builds the preview
 * scene, so it has to run before a boat can be shown. The boat's class comes from the random
 * mission in DoCreateInterface, or from the scenario or career in OnSelection, and goes to
 * LoadUnitText for the words and ShowClass for the model. Boat angle, camera position and insignia
 * index are shared state: the model load, the trackball and the insignia button change them, then
 * Draw renders the result into the image.
 */
#include "shell/CClipSub.h"

#include "campaign/CCamDB.h"
#include "engine/PLog.h"
#include "engine/RMatrix3.h"
#include "engine/RVector3.h"
#include "engine/UFileProfile.h"
#include "render/BDeviceLinks.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/RLightObject.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "scene/RPreviewScene.h"
#include "scene/RScene.h"
#include "scene/RSkyDome.h"
#include "scene/RViewport.h"
#include "shell/CClipGen.h"
#include "shell/EEditorDD.h"
#include "sim/game/CUnitDB.h"
#include "ui/ICmpsitr.h"
#include "ui/IImgOvly.h"
#include "ui/IListBox.h"
#include "ui/ITrackball.h"
#include "world/SUnit.h"
#include "wwii/WWIISWorld.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

extern bool g_bShift;

namespace {

// How far the camera stands back at each zoom level, in boat lengths.
constexpr float ZOOM_FACTORS[CClipSub::ZOOM_LEVELS] = { 0.5f, 0.75f, 1.0f, 1.5f, 2.0f };
// Material names tried in this order by SelectInsignia. The first one the boat's library holds
// takes the insignia texture, and the rest are left alone.
const char* const INSIGNIA_MATERIALS[] = { "2Roriz", "Shield_Dec", "uboat_willy" };
constexpr int32_t INSIGNIA_IMAGE_USE = TEXTURE_ALPHA;
constexpr size_t INSIGNIA_LENGTH = 128;
// Degrees in one radian: multiply radians by it to get degrees, divide degrees by it to get
// radians.
constexpr float DEGREES = 57.29578f;
// Fields of a units database record: the class's display name and the unit
// file the sim loads for it.
constexpr int UNIT_FIELD_CLASS = 4;
constexpr int UNIT_FIELD_FILE = 7;

// Turns a null result into a fatal error. The text names the failed condition and is what tells
// one caller's failure from another's.
void Required(const void* found, const char* text)
{
    if (found == nullptr)
        FatalError(-1, text, __LINE__, "Sources/CClipSub", __TIMESTAMP__);
}

// Starts from the parent of the home folder and goes down one or two levels; a null second name
// stops after the first. It works on a local path, so g_pathHome keeps its value.
PPath RootSubFolder(const char* first, const char* second)
{
    PPath folder(g_pathHome);
    folder.ToParent();
    folder.ToSubFolder(first);
    if (second != nullptr)
        folder.ToSubFolder(second);
    return folder;
}

} // namespace

CClipSub::CClipSub(const char* dsfName)
    : CClip(dsfName)
{
    m_sStateName = "Warship";
    m_InsigniaFolder = RootSubFolder("Insignia", nullptr);
    m_InsigniaList.AddFiles(m_InsigniaFolder, "tga", true, true);
    // m_nInsignia is a position in this list, so the sorting has to come before the first
    // selection.
    m_InsigniaList.Sort(0);
    // The screen's own world, unless the editor's is standing.
    if (g_pWorld == nullptr)
        m_pOwnWorld = new WWIISWorld();
    // Nothing here assigns g_pWorld, so after creating a world this check passes only if the
    // world's constructor has set it.
    Required(g_pWorld, "(g_pWorld==NULL)");
}

// The scene goes before the world is deleted. m_pOwnWorld is null when another world was already
// standing, and deleting null does nothing, so a borrowed world is left alone.
CClipSub::~CClipSub()
{
    FreeScene();
    m_spTarget = nullptr;
    m_InsigniaList.Clear();
    delete m_pOwnWorld;
    m_pOwnWorld = nullptr;
}

// The pointer refers to text held by the application object, so it should not be kept across a
// call to StoreInsignia.
const char* CClipSub::CurrentInsignia() const
{
    if (m_pApp == nullptr)
        return "";
    if (GetMode() == MODE_CAMPAIGN)
        return m_pApp->m_sCampaignInsignia.GetString();
    return m_pApp->m_sInsignia;
}

void CClipSub::StoreInsignia(const char* name)
{
    if (m_pApp == nullptr)
        return;
    // The name is copied before either destination is written, so the caller may pass the pointer
    // CurrentInsignia returned. Names over 127 characters are cut.
    char kept[INSIGNIA_LENGTH];
    std::snprintf(kept, sizeof kept, "%s", name);
    if (GetMode() == MODE_CAMPAIGN)
        m_pApp->m_sCampaignInsignia = kept;
    else
        std::snprintf(m_pApp->m_sInsignia, sizeof m_pApp->m_sInsignia, "%s", kept);
}

// A failed dynamic_cast gives null both for a missing overlay and for one of another type, so the
// checks below cover both cases. BuildScene comes last because it needs m_rRender.
void CClipSub::DoReadScript(UNumberedProfile& profile)
{
    CClip::DoReadScript(profile);
    m_pTargetOvly = dynamic_cast<IImgOvly*>(FindOverlay(ID_TARGET));
    Required(m_pTargetOvly, "m_pTargetOvly == 0");
    URect bounds;
    m_pTargetOvly->GetBounds(bounds);
    const int32_t width = bounds.right - bounds.left;
    const int32_t height = bounds.bottom - bounds.top;
    // The picture of the layout only holds the place: the scene is drawn
    // into an image of the overlay's size made for it.
    if (g_pEngine != nullptr && width > 0 && height > 0)
        m_spTarget = g_pEngine->CreateImage(
            width, height, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8, IMAGE_FLAG_TARGET, 0, 1);
    Required(m_spTarget.Get(), "m_spTarget == 0");
    m_pTargetOvly->SetImage(m_spTarget.Get());
    // The rectangle starts at 0, 0 because the scene is drawn in the image's own coordinates, not
    // at the overlay's place on the screen.
    m_rRender.Set(0, 0, width, height);
    m_pTrackBall = dynamic_cast<ITrackball*>(FindControl(ID_TRACKBALL));
    Required(m_pTrackBall, "m_pTrackBall == 0");
    m_pInsigLeft = dynamic_cast<IImgOvly*>(FindOverlay(ID_INSIGNIA_LEFT));
    Required(m_pInsigLeft, "m_pInsigLeft == 0");
    m_pInsigRight = dynamic_cast<IImgOvly*>(FindOverlay(ID_INSIGNIA_RIGHT));
    Required(m_pInsigRight, "m_pInsigRight == 0");
    m_pInsigFront = dynamic_cast<IImgOvly*>(FindOverlay(ID_INSIGNIA_FRONT));
    Required(m_pInsigFront, "m_pInsigFront == 0");
    BuildScene();
}

void CClipSub::BuildScene()
{
    if (m_pPreview != nullptr)
        return;
    m_pPreview = std::make_unique<RPreviewScene>(
        m_rRender, RVector3(m_aCameraPos[0], m_aCameraPos[1], m_aCameraPos[2]), true);
    const UColor skyColour(5, 53, 69, 255);
    m_pPreview->m_pSky->SetColor(&skyColour, false);
}

// Afterwards Boat and BoatMaterials return null and ModelName an empty string, and Draw does
// nothing until BuildScene has run again.
void CClipSub::FreeScene()
{
    m_pPreview.reset();
}

void CClipSub::LoadUnitText(const char* name)
{
    auto* text = dynamic_cast<IListBox*>(FindControl(ID_TEXT));
    if (text == nullptr)
        return;
    // Clearing comes before the name is checked, so a null or refused name leaves an empty list
    // and not the previous boat's text.
    text->Clear();
    if (name == nullptr || !IsBareName(name))
        return;
    PPath folder = RootSubFolder("Text", GetShellLanguage());
    folder.ToSubFolder("Units");
    UStringList lines;
    // Lines are wrapped 8 units short of the text rectangle: edges at 10 and 210 give 192. If
    // nothing is left after that, the list box's full width is used.
    const int32_t width = text->m_rText.right - text->m_rText.left - 8;
    lines.LoadText(folder, (std::string(name) + ".txt").c_str(), width > 0 ? width : text->GetWidth(),
        text->m_nFont, true, true);
    // Blank lines are dropped, so the first item is the first line with text. OnSelection later
    // writes the boat's name over that item.
    for (int i = 0; i < lines.GetCount(); ++i)
        if (lines.GetString(i)[0] != '\0')
            text->AddItem(lines.GetString(i), 0, -1);
    text->SetTopItem(0);
}

bool CClipSub::ShowClass(const char* className)
{
    if (className == nullptr || !IsBareName(className))
        return false;
    // The unit file names the model; the engine's image folder is the
    // sim's while the model loads, and the front end's again afterwards.
    PPath units = RootSubFolder("Sim", "Units");
    UFileProfile unit(units, (std::string(className) + ".UDF").c_str());
    char model[64] = "";
    if (!unit.Open()) {
        LogPrintf("CClipSub: no unit file for the class %s\n", className);
        return false;
    }
    unit.GetString("UNIT", "Model", model, "", sizeof model);
    unit.Close();
    if (model[0] == '\0' || !IsBareName(model)) {
        LogPrintf("CClipSub: the class %s names no model\n", className);
        return false;
    }
    // The model is loaded only when its name differs, ignoring case, from the one on show. For the
    // same model just the zoom is applied again and the picture redrawn.
    if (m_pPreview != nullptr && strcasecmp(model, m_pPreview->m_sModelName.GetString()) != 0) {
        const PPath saved = g_pathCurrent;
        PPath models = RootSubFolder("Sim", "Models");
        g_pathCurrent = models;
        const bool shown = m_pPreview->ShowModel(models, model, UNIT_CAT_SUBMARINE);
        // The path is put back before the result is looked at, so a failed load does not leave
        // g_pathCurrent pointing at the models folder.
        g_pathCurrent = saved;
        if (!shown)
            return false;
        RObject* boat = m_pPreview->m_pModel;
        // The freshly loaded model takes over the angle the previous boat had. This comes before
        // the box is measured.
        SetBoatAngle(m_nBoatAngle);
        boat->UpdateTransform(true);
        float box[6] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        boat->GetBoundingBox(box);
        // The largest extent of the box (min, max pairs by axis).
        float extent = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
            extent = std::fmax(extent, std::fabs(box[2 * axis + 1] - box[2 * axis]));
        // A fifth is added as a margin. A box of 6 by 15 by 80 has extent 80 and gives a boat size
        // of 96, which also becomes the trackball's distance.
        m_fBoatSize = 1.2f * extent;
        if (m_pTrackBall != nullptr)
            m_pTrackBall->m_fDistance = m_fBoatSize;
        // The node "d3" is hidden on every model but this one; a model without such a node passes
        // through unchanged.
        if (strcasecmp(model, "NSSUBoat21") != 0)
            if (RObject* mast = boat->FindObject("d3"))
                mast->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
        // A new boat takes the insignia that is chosen.
        if (m_nInsignia >= 0)
            SelectInsignia(m_nInsignia);
    }
    ApplyZoom();
    Draw();
    return true;
}

// Wraps by one turn only, so the input must lie between -360 and 719 to end up in 0 to 359: -90
// becomes 270 and 450 becomes 90. The matrix set here holds the turn about Y alone and replaces
// any tilt from the trackball.
void CClipSub::SetBoatAngle(int32_t degrees)
{
    if (degrees < 0)
        degrees += 360;
    else if (degrees > 359)
        degrees -= 360;
    m_nBoatAngle = degrees;
    if (Boat() != nullptr) {
        RMatrix3 turn;
        turn.SetRotationY(static_cast<float>(m_nBoatAngle) / DEGREES);
        Boat()->SetMatrix(turn);
        Boat()->UpdateTransform(true);
    }
}

// Clamping keeps m_nZoom a valid index into ZOOM_FACTORS. The camera moves, but the picture
// changes only at the next Draw.
void CClipSub::SetZoom(int32_t level)
{
    if (level < 0)
        level = 0;
    if (level >= ZOOM_LEVELS)
        level = ZOOM_LEVELS - 1;
    m_nZoom = level;
    ApplyZoom();
}

void CClipSub::ApplyZoom()
{
    // The size is zero until a model has been measured, and the camera then keeps its present
    // distance. With size 96, level 0 puts the camera at z = -48 and level 4 at z = -192; x and y
    // stay as they are.
    if (m_fBoatSize > 0.0f)
        m_aCameraPos[2] = -m_fBoatSize * ZOOM_FACTORS[m_nZoom];
    if (m_pPreview != nullptr) {
        RCamera* camera = m_pPreview->m_pCamera;
        camera->SetPosition(RVector3(m_aCameraPos[0], m_aCameraPos[1], m_aCameraPos[2]));
        camera->LookAt(RVector3(0.0f, 0.0f, 0.0f));
        camera->Update();
    }
}

// Needs the engine, the target image and the scene, and returns quietly if one is missing. The
// count therefore rises only for real renders. Invalidating the overlay tells the compositor that
// the picture has changed.
void CClipSub::Draw()
{
    if (g_pEngine == nullptr || !m_spTarget || m_pPreview == nullptr)
        return;
    m_pPreview->Render(g_pEngine, m_spTarget.Get());
    ++m_nDrawCount;
    if (m_pTargetOvly != nullptr && g_pCmpsitr != nullptr)
        g_pCmpsitr->InvalidateOverlay(m_pTargetOvly);
}

void CClipSub::SelectInsignia(int32_t index)
{
    IImgOvly* pictures[] = { m_pInsigLeft, m_pInsigRight, m_pInsigFront };
    // An index outside the list hides the pictures, disables the button and sets the index to -1.
    // The stored insignia name and the boat's texture are not touched here.
    if (index < 0 || index >= m_InsigniaList.GetCount()) {
        for (IImgOvly* picture : pictures)
            if (picture != nullptr)
                picture->Show(false);
        EnableControl(ID_INSIGNIA, false);
        m_nInsignia = -1;
        return;
    }
    m_nInsignia = index;
    EnableControl(ID_INSIGNIA, true);
    const char* name = m_InsigniaList.GetString(index);
    // The image is null without an engine or when loading fails. The pictures are then still shown
    // but keep the image they had, the boat's material is unchanged, and the name is stored all
    // the same.
    BImage* image = g_pEngine != nullptr
        ? g_pEngine->LoadImage(&m_InsigniaFolder, name, INSIGNIA_IMAGE_USE, 0, 0, 0)
        : nullptr;
    for (IImgOvly* picture : pictures)
        if (picture != nullptr) {
            picture->Show(true);
            if (image != nullptr)
                picture->SetImage(image);
            if (g_pCmpsitr != nullptr)
                g_pCmpsitr->InvalidateOverlay(picture);
        }
    RMaterialLibrary* library = BoatMaterials();
    if (library != nullptr && image != nullptr)
        for (const char* material : INSIGNIA_MATERIALS)
            if (library->FindIndex(material) >= 0) {
                library->GetMaterial(material)->SetTexture(image, 0);
                break;
            }
    Draw();
    StoreInsignia(name);
}

// Steps by one and wraps at both ends. With five insignias, forward from 4 gives 0 and back from 0
// gives 4; from the hidden state, -1, forward gives 0 and back gives 4. An empty list changes
// nothing.
void CClipSub::NextInsignia(bool backwards)
{
    const int32_t count = m_InsigniaList.GetCount();
    if (count <= 0)
        return;
    int32_t next = m_nInsignia + (backwards ? -1 : 1);
    if (next < 0)
        next = count - 1;
    if (next >= count)
        next = 0;
    SelectInsignia(next);
}

bool CClipSub::DoCreateInterface()
{
    if (!CClip::DoCreateInterface())
        return false;
    // In generator mode the boat is taken from the random mission here, because OnSelection
    // returns early in that mode.
    if (GetMode() == MODE_GENERATOR) {
        const char* model = CClipGen::GetBoatModelName(g_RandomMission.boatModel);
        LoadUnitText(model);
        ShowClass(model);
    }
    int32_t chosen = m_InsigniaList.Find(UString(CurrentInsignia()));
    // A name that is not in the list falls back to the first entry. If the list is empty, index 0
    // is out of range and SelectInsignia hides the pictures.
    SelectInsignia(chosen >= 0 ? chosen : 0);
    return true;
}

// The scene and the overlay pointers are dropped before the base class takes the interface down,
// so the null checks in Draw and SelectInsignia hold from then on. The target image stays until it
// is replaced or the screen is destroyed.
void CClipSub::DoDestroyInterface()
{
    FreeScene();
    m_pTargetOvly = m_pInsigLeft = m_pInsigRight = m_pInsigFront = nullptr;
    m_pTrackBall = nullptr;
    CClip::DoDestroyInterface();
}

void CClipSub::OnSelection(int32_t position)
{
    CClip::OnSelection(position);
    if (GetMode() == MODE_GENERATOR)
        return;
    UString name;
    m_bHasScenario = GetSelectedScenario(name);
    if (!m_bHasScenario) {
        LeaveForBriefing();
        return;
    }
    SetScenarioPathFor(name);
    std::string className, boatName;
    const bool found = GetMode() == MODE_CAMPAIGN ? FindCareerBoat(className, boatName)
                                                  : FindScenarioBoat(name.GetString(), className, boatName);
    // FindScenarioBoat also succeeds when no unit is under human control, leaving the class empty,
    // so both conditions are tested. The boat and text on show then stay as they were.
    if (!found || className.empty())
        return;
    LoadUnitText(className.c_str());
    // Must follow LoadUnitText, which clears the list. The boat's own name replaces the first line
    // of the class description.
    if (auto* text = dynamic_cast<IListBox*>(FindControl(ID_TEXT)))
        if (text->GetItemCount() > 0 && !boatName.empty())
            text->SetItemText(boatName.c_str(), 0, 0, -1);
    ShowClass(className.c_str());
}

bool CClipSub::FindScenarioBoat(const char* scenarioName, std::string& className, std::string& boatName)
{
    // The player's boat of a single mission: the first unit under human
    // control, by its class and name.
    PPath folder(g_pathHome);
    folder.ToSubFolder("Scenarios");
    UFileProfile scenario(folder, (std::string(scenarioName) + ".sdf").c_str());
    if (!scenario.Open())
        return false;
    // Sections are read as UNIT1, UNIT2 and so on, and the first one with neither Control nor
    // Class ends the search. Units after a gap in the numbering are therefore not found, and 999
    // is the highest number tried.
    for (int32_t n = 1; n < 1000; ++n) {
        char section[32], control[32], unitClass[64];
        std::snprintf(section, sizeof section, "UNIT%d", n);
        const bool hasControl = scenario.GetString(section, "Control", control, "", sizeof control);
        if (!hasControl && !scenario.GetString(section, "Class", unitClass, "", sizeof unitClass))
            break;
        if (hasControl && strcasecmp(control, "HUMAN") == 0) {
            char cls[64] = "", boat[64] = "";
            scenario.GetString(section, "Class", cls, "", sizeof cls);
            scenario.GetString(section, "Name", boat, "", sizeof boat);
            className = cls;
            boatName = boat;
            break;
        }
    }
    scenario.Close();
    return true;
}

// Goes from the career's boat to its family, then to the family's record in the units database. It
// returns false, with both strings untouched, if one of these steps fails.
bool CClipSub::FindCareerBoat(std::string& className, std::string& boatName)
{
    if (g_pCamDB == nullptr)
        return false;
    UString name, family;
    if (!g_pCamDB->GetPlayerBoatName(name, family))
        return false;
    // The class is that of the family's first boat. The sim loads a unit by
    // its unit file, which the database keeps beside the class's display
    // name; the display name serves where a record names no file.
    CUnitDB db;
    UTokenizer record;
    if (!db.OpenDB(EDB_GERMANY) || !db.FindRecord(family, record))
        return false;
    // A token is read only if the record is long enough to have it; otherwise an empty string
    // stands in, and className may end up empty.
    const char* file = record.GetTokenCount() > UNIT_FIELD_FILE ? record.GetToken(UNIT_FIELD_FILE) : "";
    const char* cls = record.GetTokenCount() > UNIT_FIELD_CLASS ? record.GetToken(UNIT_FIELD_CLASS) : "";
    className = file[0] != '\0' && strcasecmp(file, "n/a") != 0 ? file : cls;
    boatName = name.GetString();
    return true;
}

void CClipSub::DoControlChange(int32_t controlId)
{
    if (controlId == ID_TRACKBALL && m_pTrackBall != nullptr) {
        const float yaw = m_pTrackBall->m_fYaw * DEGREES;
        // The trackball gives radians, and its yaw may exceed a full turn, while SetBoatAngle
        // corrects only one. A yaw of 7.0 is about 401 degrees, which the remainder brings to 41;
        // -1.57 rounds to -90 and is then wrapped to 270.
        SetBoatAngle(static_cast<int32_t>(std::lround(yaw)) % 360);
        if (Boat() != nullptr) {
            RMatrix3 turn;
            // SetBoatAngle has just set a matrix with the yaw alone, so it is replaced by one that
            // also carries the trackball's elevation.
            turn.SetPitchYaw(-m_pTrackBall->m_fElevation, static_cast<float>(m_nBoatAngle) / DEGREES);
            Boat()->SetMatrix(turn);
            Boat()->UpdateTransform(true);
        }
        // The camera takes the trackball's distance directly. Calling ApplyZoom here would
        // overwrite it with the distance for the current zoom level.
        m_aCameraPos[2] = -m_pTrackBall->m_fDistance;
        if (m_pPreview != nullptr) {
            RCamera* camera = m_pPreview->m_pCamera;
            camera->SetPosition(RVector3(m_aCameraPos[0], m_aCameraPos[1], m_aCameraPos[2]));
            camera->LookAt(RVector3(0.0f, 0.0f, 0.0f));
            camera->Update();
        }
        Draw();
        return;
    }
    CClip::DoControlChange(controlId);
}

void CClipSub::DoControlActuate(int32_t controlId)
{
    if (controlId == ID_INSIGNIA) {
        // With g_bShift set, the button steps backwards through the list.
        NextInsignia(g_bShift);
        return;
    }
    CClip::DoControlActuate(controlId);
}
