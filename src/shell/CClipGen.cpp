/*
 * Runs the screen where a random mission is set up and turns its settings into a template name and
 * a start point. A changed control goes through DoControlActuate to TakeChoice, which stores a
 * clamped value in g_RandomMission. That global outlives the screen, and DoCreateInterface puts
 * its values back into the controls. Area and variant together pick a row of AREA_POINTS; after
 * either changes, TakeAreaPosition must run or the stored longitude and latitude are those of the
 * old point.
 */
#include "shell/CClipGen.h"

#include "engine/PClock.h"
#include "shell/EEditorDD.h"
#include "ui/IClickMenu.h"
#include "ui/IControl.h"
#include "ui/IRect.h"
#include "ui/ITxtOvly.h"

#include <cstdio>

SRandomMissionSettings g_RandomMission;

namespace {

// The index is the state of control 9408, so the order here must match the order of the choices on
// the screen.
const char* const BOAT_MODELS[CClipGen::BOAT_MODEL_CNT]
    = { "NSSUBoat2A", "NSSUBoat2B", "NSSUBoat2C", "NSSUBoat2D", "NSSUBoat7B", "NSSUBoat7C", "NSSUBoat7C41",
          "NSSUBoat9A", "ZIDUboat9B", "NSSUBoat9C", "NSSUBoat9C40", "NSSUBoat9D2", "NSSUBoat21" };

struct SAreaPoint
{
    float lon;
    float lat;
    float heading;
};

// One row for each area and one point for each variant, 0 to 3. IsAmericanArea names areas by
// their row number, so moving a row means changing that test too.
const SAreaPoint AREA_POINTS[CClipGen::AREA_CNT][4] = {
    { { -30.0f, 40.0f, 90.0f }, { -15.0f, 50.0f, 90.0f }, { -20.0f, 62.0f, 90.0f },
        { -25.0f, 55.0f, 90.0f } },
    { { 5.0f, 37.0f, 90.0f }, { 11.75f, 37.333333f, 90.0f }, { 29.333333f, 31.833333f, 270.0f },
        { 20.5f, 34.0f, 135.0f } },
    { { -75.166667f, 35.0f, 180.0f }, { -73.0f, 40.0f, 90.0f }, { -68.0f, 42.5f, 180.0f },
        { -80.0f, 30.833333f, 45.0f } },
    { { -75.0f, 15.0f, 270.0f }, { -70.0f, 13.0f, 90.0f }, { -73.333333f, 20.5f, 45.0f },
        { -82.25f, 24.833333f, 90.0f } },
    { { -10.0f, -10.0f, 0.0f }, { -33.0f, -10.5f, 45.0f }, { 15.0f, -32.166666f, 0.0f },
        { -1.5f, 3.5f, 270.0f } },
    { { 0.0f, 65.0f, 0.0f }, { -1.75f, 59.0f, 45.0f }, { -5.0f, 66.0f, 180.0f }, { 14.0f, 70.5f, 90.0f } },
    { { 90.0f, 10.0f, 180.0f }, { 78.5f, 6.75f, 270.0f }, { 130.833333f, -10.5f, 270.0f },
        { 67.5f, 16.0f, 225.0f } },
};

// GetTemplateName joins these words into file names, so a changed word needs template files
// renamed to match.
const char* const KIND_WORDS[] = { "Convoy", "Warship", "Subs" };
const char* const PERIOD_WORDS[] = { "Early", "Mid", "Late" };
const char* const SIZE_WORDS[] = { "Sml", "Med", "Lrg" };
const char* const ESCORT_WORDS[] = { "No", "Yes" };

// With a count of 3, -1 gives 0 and 7 gives 2. The count must be at least 1, or the result is -1.
int32_t Clamp(int32_t value, int32_t count)
{
    return value < 0 ? 0 : (value >= count ? count - 1 : value);
}

} // namespace

CClipGen::CClipGen(const char* dsfName)
    : CClip(dsfName)
{
    m_sStateName = "Random";
    // A new screen draws a new point even when the area stays as it was.
    DrawVariant();
}

void CClipGen::ResetSettings()
{
    g_RandomMission = SRandomMissionSettings();
}

void CClipGen::DrawVariant()
{
    // The low two bits give 0 to 3, one of the area's four points.
    g_RandomMission.variant = GetRandom() & 3;
}

void CClipGen::TakeAreaPosition()
{
    float heading = 0.0f;
    GetAreaPoint(g_RandomMission.area, g_RandomMission.variant, g_RandomMission.longitude,
        g_RandomMission.latitude, heading);
}

// An area or variant out of range returns false and leaves the three outputs untouched.
bool CClipGen::GetAreaPoint(int32_t area, int32_t variant, float& lon, float& lat, float& heading)
{
    if (area < 0 || area >= AREA_CNT || variant < 0 || variant > 3)
        return false;
    const SAreaPoint& p = AREA_POINTS[area][variant];
    lon = p.lon;
    lat = p.lat;
    heading = p.heading;
    return true;
}

const char* CClipGen::GetBoatModelName(int32_t index)
{
    return BOAT_MODELS[Clamp(index, BOAT_MODEL_CNT)];
}

// Decides the template's "Am" or "Br" prefix, and in RandomMission::Write the doctrine of the
// Allied side.
bool CClipGen::IsAmericanArea(int32_t area)
{
    return area == 2 || area == 3 || area == 4;
}

// Area 2, kind 0, size 1, escort 1 and period 2 give "AmConvoyMedYesLate". An American area with
// period 0 uses the "Mid" template.
void CClipGen::GetTemplateName(const SRandomMissionSettings& s, char* out, size_t size)
{
    const bool american = IsAmericanArea(s.area);
    const int32_t kind = Clamp(s.kind, 3);
    const char* prefix = american ? "Am" : "Br";
    // Submarine templates vary by side and size alone: area 0 with size 2 gives "BrSubsLrg".
    if (kind == KIND_SUBS) {
        std::snprintf(out, size, "%s%s%s", prefix, KIND_WORDS[kind], SIZE_WORDS[Clamp(s.size, 3)]);
        return;
    }
    int32_t period = Clamp(s.period, 3);
    // The Americans were not at war before 1941.
    if (american && period == 0)
        period = 1;
    std::snprintf(out, size, "%s%s%s%s%s", prefix, KIND_WORDS[kind], SIZE_WORDS[Clamp(s.size, 3)],
        ESCORT_WORDS[Clamp(s.escort, 2)], PERIOD_WORDS[period]);
}

bool CClipGen::DoCreateInterface()
{
    if (!CClip::DoCreateInterface())
        return false;
    TakeAreaPosition();
    const SRandomMissionSettings& s = g_RandomMission;
    // The order must follow the ids 9401 to 9409, because the loop adds the index to ID_KIND.
    const int32_t values[]
        = { s.kind, s.period, s.area, s.weather, s.timeOfDay, s.size, s.escort, s.boatModel, s.approach };
    for (int32_t i = 0; i < 9; ++i)
        SetControlState(ID_KIND + i, values[i]);
    EnableControl(ID_ESCORT, s.kind != KIND_SUBS);
    FitChoicesToBoxes();
    return true;
}

URect CClipGen::BoxAround(const URect& text) const
{
    // The smallest of the layout's boxes that holds the text's corner.
    URect best = text;
    // -1 means no box has been found yet. If none holds the corner, the text's own rectangle is
    // returned.
    int64_t bestArea = -1;
    for (IOverlay* o = m_pOverlays; o != nullptr; o = o->m_pNextOfOwner) {
        if (dynamic_cast<IRect*>(o) == nullptr)
            continue;
        const URect& r = o->Bounds();
        // The right and bottom edges lie outside a box, so a corner on the line between two
        // neighbours belongs to one of them.
        if (text.left < r.left || text.left >= r.right || text.top < r.top || text.top >= r.bottom)
            continue;
        const int64_t area = int64_t(r.right - r.left) * (r.bottom - r.top);
        // A 400 by 300 panel and a 200 by 20 box may both hold the corner; 4000 is less than
        // 120000, so the box wins. Of equal areas the first one stays.
        if (bestArea < 0 || area < bestArea) {
            best = r;
            bestArea = area;
        }
    }
    return best;
}

void CClipGen::FitChoicesToBoxes()
{
    // A choice is clicked anywhere in its box, not only on its word, which
    // is shorter than the box for most of the settings.
    for (int32_t id = ID_KIND; id <= ID_APPROACH; ++id) {
        auto* cycle = dynamic_cast<ITextCycle*>(FindControl(id));
        if (cycle == nullptr || cycle->GetText() == nullptr || cycle->GetSelect() == nullptr)
            continue;
        // The box is sought from the word's bounds, not from the current click area, so repeated
        // calls do not make the area creep.
        cycle->GetSelect()->SetBounds(BoxAround(cycle->GetText()->Bounds()));
    }
}

void CClipGen::DoControlActuate(int32_t controlId)
{
    if (controlId < ID_KIND || controlId > ID_APPROACH) {
        CClip::DoControlActuate(controlId);
        return;
    }
    TakeChoice(controlId);
    // The choices' words changed, and their click areas went back to the words.
    FitChoicesToBoxes();
}

void CClipGen::TakeChoice(int32_t controlId)
{
    IControl* control = FindControl(controlId);
    // A control the layout lacks counts as its first choice.
    const int32_t state = control != nullptr ? control->GetState() : 0;
    SRandomMissionSettings& s = g_RandomMission;
    switch (controlId) {
    case ID_KIND:
        s.kind = Clamp(state, 3);
        // Submarines have no escort, so the setting is cleared along with the control; going back
        // to another kind starts from no escort.
        if (s.kind == KIND_SUBS) {
            s.escort = 0;
            SetControlState(ID_ESCORT, 0);
        }
        EnableControl(ID_ESCORT, s.kind != KIND_SUBS);
        return;
    case ID_PERIOD:
        s.period = Clamp(state, 3);
        return;
    case ID_AREA:
        s.area = Clamp(state, AREA_CNT);
        // The variant is drawn first, because TakeAreaPosition looks the point up by area and
        // variant.
        DrawVariant();
        TakeAreaPosition();
        return;
    case ID_WEATHER:
        s.weather = Clamp(state, 6);
        return;
    case ID_TIME:
        s.timeOfDay = Clamp(state, 6);
        return;
    case ID_SIZE:
        s.size = Clamp(state, 3);
        return;
    case ID_ESCORT:
        s.escort = Clamp(state, 2);
        return;
    case ID_MODEL:
        s.boatModel = Clamp(state, BOAT_MODEL_CNT);
        return;
    case ID_APPROACH:
        s.approach = Clamp(state, 3);
        return;
    default:
        return;
    }
}
