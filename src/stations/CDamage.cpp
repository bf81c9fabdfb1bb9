/*
 * Shows the state of the boat's sub-systems and lets the player order their repair. DoReadScript
 * builds the plan's rectangles and the crew icons from the layout, and DoCreateInterface finds the
 * dials and opens the hidden notes. From then on DoUpdate pulls the readings, damage levels and
 * repair order from the boat control once a frame. Clicks on the plan and messages from the notes
 * change m_Queue, which writes priorities to the boat control, and the next update reads the order
 * back. The boat control therefore holds the lasting order and m_Queue is a working copy.
 */
#include "stations/CDamage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "engine/UStringList.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "scene/RCamera.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialStrip.h"
#include "ui/IImgOvly.h"
#include "ui/IInterfaceArt.h"
#include "ui/IRect.h"
#include "ui/ITxtOvly.h"
#include "world/SUnit.h"

namespace {

// The rectangle, crew and note ids are bases to which an index is added. The rectangle bases lie
// 50 apart, which leaves room for the 27 sub-systems. The note ids overlap the RectFwd range, but
// they are looked up in the notes' own window.
enum : int32_t {
    ID_DIAL_HULL = 10,
    ID_DIAL_CO2 = 11,
    ID_DIAL_FLOOD = 12,
    ID_DIAL_FLOOD_RATE = 13,
    ID_DIAL_FIRE = 14,
    ID_RECT_SIDE = 300,
    ID_RECT_TOP = 350,
    ID_RECT_FWD = 400,
    ID_CREW = 450,
    ID_NOTE_TEXT = 400,
    ID_NOTE_TIME = 405,
    ID_NOTE_MARK = 410,
};

constexpr uint32_t KEY_SPACE = 57;
constexpr int32_t MSG_RAISE = 3401;
constexpr int32_t MSG_REMOVE = 3402;
constexpr int32_t SYSTEM_RADAR = 14;
constexpr int32_t SYSTEM_RADAR_DETECTOR = 16;
// Radians in one degree; the layout gives its dial angles in degrees.
constexpr float DEGREES = 0.017453292f;
constexpr float STATION_FOV = 1.0471976f;
constexpr float LOW_READING = 0.01f;
constexpr int32_t CREW_STEP = 7;

const char* const c_aLayouts[4] = { "Damage2.DSF", "Damage7.DSF", "Damage9.DSF", "Damage21.DSF" };

// The order is the sub-system index used everywhere here: the same i picks the record, the boat
// control's damage level and the name at string i + 4. Reordering this table alone would put
// rectangles on the wrong sub-systems.
const char* const c_aSections[CDamage::SYSTEMS] = { "FIRE DETAIL", "FLOOD DETAIL", "DIESELPORT", "DIESELSTBD",
    "ELECTRICPORT", "ELECTRICSTBD", "BATTERYFWD", "BATTERYAFT", "RUDDER", "DIVEFWD", "DIVEAFT", "COMPRESSOR",
    "SNORKEL", "RADIO", "RADAR", "SOUND", "RADARDETECTOR", "PERISCOPE", "TDC", "TORPEDO1", "TORPEDO2",
    "TORPEDO3", "TORPEDO4", "TORPEDO5", "TORPEDO6", "DECKGUN", "MACHINEGUN" };
const char* const c_aRectKeys[3] = { "RectSide", "RectTop", "RectFwd" };
const int32_t c_aRectIds[3] = { ID_RECT_SIDE, ID_RECT_TOP, ID_RECT_FWD };
const char* const c_aColorKeys[4] = { "Ok", "Damaged", "Inoperable", "Destroyed" };

const UColor CREW_ABOARD(74, 66, 107, 255);
const UColor CREW_LOST(128, 17, 8, 255);

// Limits a reading to 0.01..1. NaN fails both comparisons and gives 0.01, while positive infinity
// gives 1.
float Reading(float value)
{
    if (!std::isfinite(value) || value <= LOW_READING)
        return value > LOW_READING ? 1.0f : LOW_READING;
    return value >= 1.0f ? 1.0f : value;
}

// The line number reported is this helper's own, so the text is what tells one missing member from
// another.
void Required(const void* member, const char* text)
{
    if (member == nullptr)
        FatalError(-1, text, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

float Uniform()
{
    return static_cast<float>(GetRandom()) / 32767.0f;
}

// These two entries reach the queue through ReadFromBoat alone. Raise and Remove turn them away,
// so the player can neither move nor drop them.
bool IsDetail(int32_t s)
{
    return s == SUB_SYS_FIRE || s == SUB_SYS_FLOOD;
}

} // namespace

// ---- the notes

CDamageNotes::CDamageNotes()
    : IDialog("DamageNotes.DSF")
{
}

void CDamageNotes::DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    // Only the notes' own markers: the station's rectangles share the ids.
    for (int32_t k = 0; overlay != nullptr && k < CDamage::PLACES; ++k) {
        if (overlay == FindOverlay(ID_NOTE_MARK + k)) {
            // The message carries the place, not the sub-system; the station looks up what stands
            // there when it handles the message.
            DoMessage(reinterpret_cast<intptr_t>(this), button == 0 ? MSG_RAISE : MSG_REMOVE, k, 0);
            return;
        }
    }
    IDialog::DoOverlayDown(overlay, pt, button, shift, ctrl);
}

// ---- the queue

int32_t CDamage::Queue::Find(int32_t s) const
{
    // Also called with EMPTY, which finds the first free place.
    for (int32_t p = 0; p < PLACES; ++p)
        if (aPlaces[p] == s)
            return p;
    return -1;
}

// Stops at the first free place, so the queue must have no gaps: anything behind a gap would keep
// its old priority. Three entries get 5, 4 and 3.
void CDamage::Queue::Renumber() const
{
    if (g_pSubControl == nullptr)
        return;
    for (int32_t p = 0; p < PLACES && aPlaces[p] != EMPTY; ++p)
        g_pSubControl->SetRepairPriority(aPlaces[p], PLACES - p);
}

void CDamage::Queue::Raise(int32_t s)
{
    if (s < 0 || s >= SYSTEMS || IsDetail(s))
        return;
    const int32_t p = Find(s);
    // With fire, flood, 8, 9, 12 in the places, raising 12 finds p = 4 and f = 2. Entries 8 and 9
    // each move back one, giving fire, flood, 12, 8, 9.
    if (p > 0) {
        // The fire and flood parties keep the head of the queue.
        int32_t f = 0;
        if (IsDetail(aPlaces[0])) {
            f = 1;
            if (aPlaces[1] == SUB_SYS_FLOOD)
                f = 2;
        }
        // A sub-system already at the first place behind the parties has f equal to p and stays
        // put.
        if (f < p) {
            for (int32_t k = p; k > f; --k)
                aPlaces[k] = aPlaces[k - 1];
            aPlaces[f] = s;
        }
    } else if (p < 0) {
        // A newcomer joins at the tail, not behind the parties; raising it a second time moves it
        // forward.
        const int32_t free = Find(EMPTY);
        if (free >= 0) {
            aPlaces[free] = s;
        } else {
            // The displaced entry must get priority 0 here, because Renumber walks the places and
            // will no longer meet it.
            if (g_pSubControl != nullptr)
                g_pSubControl->SetRepairPriority(aPlaces[PLACES - 1], 0);
            aPlaces[PLACES - 1] = s;
        }
    }
    Renumber();
}

void CDamage::Queue::Remove(int32_t s)
{
    if (s < 0 || s >= SYSTEMS || IsDetail(s))
        return;
    const int32_t p = Find(s);
    if (p < 0)
        return;
    // Priority 0 takes the sub-system out of the boat control's order. Without it, the next
    // ReadFromBoat could bring the entry back.
    if (g_pSubControl != nullptr)
        g_pSubControl->SetRepairPriority(s, 0);
    for (int32_t k = p; k < PLACES - 1; ++k)
        aPlaces[k] = aPlaces[k + 1];
    // After the shift the last entry would stand twice, so its old place is freed. When the last
    // place itself is removed the loop doesn't run and this line does all the work.
    aPlaces[PLACES - 1] = EMPTY;
    Renumber();
}

// Rebuilds the whole queue, so without a boat control it ends up empty.
void CDamage::Queue::ReadFromBoat()
{
    for (int32_t& place : aPlaces)
        place = EMPTY;
    if (g_pSubControl == nullptr)
        return;
    // A renumbering leaves a sub-system's old slot behind until the boat
    // packs its order: each counts once, at its first place.
    int32_t n = 0;
    for (int32_t slot = 0; slot < PLACES; ++slot) {
        const int32_t s = g_pSubControl->GetRepairPriority(slot);
        if (s == CSubControl::SUB_REPAIR_EMPTY || s < 0 || s >= SYSTEMS)
            break;
        // Boat slots 5, 9, 5, 12 become the places 5, 9, 12. Since n can't run ahead of slot, the
        // write stays inside the array.
        if (Find(s) < 0)
            aPlaces[n++] = s;
    }
}

// ---- the station

float CDamage::JitterFloodRate(float rate, float u)
{
    // The jitter is at most 3.5 percent of the rate either way, and u = 0.5 leaves the rate
    // unchanged.
    if (rate > LOW_READING)
        rate = Reading(rate + (u - 0.5f) * rate * 0.07f);
    else if (rate >= 1.0f)
        rate = 1.0f;
    // The square root spreads out the low end of the dial: a rate of 0.25 without jitter reads
    // 0.5. The fmax keeps negative rates, and NaN, from reaching the root.
    return std::sqrt(std::fmax(rate, 0.0f));
}

float CDamage::JitterFire(float fire, float u)
{
    // Flickers by up to a quarter of the level: 0.4 swings between 0.3 and 0.5. Levels up to 0.01
    // stand still.
    if (fire > LOW_READING)
        return Reading(fire + (u - 0.5f) * fire * 0.5f);
    return std::fmax(fire, 0.0f);
}

const char* CDamage::LayoutName(int32_t boatType)
{
    // An unknown type falls back to entry 1, the same type the constructor assumes when there is
    // no boat control.
    return c_aLayouts[boatType >= 0 && boatType < 4 ? boatType : 1];
}

CSimModule* CDamage::CreateModule(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CDamage(scene, viewport, camera);
}

CDamage::CDamage(RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation(
        LayoutName(g_pSubControl != nullptr ? g_pSubControl->GetBoatType() : 1), scene, viewport, camera)
{
    for (int32_t i = 0; i < SYSTEMS; ++i)
        m_aRecords[i].nIndex = i;
    // This is the full complement, which sets how many icons are made. The number still aboard is
    // read in DoUpdate and only changes their colour.
    if (SUnit* unit = GetPlayerUnit())
        m_nCrew = std::max(0, unit->m_nCrewComplement);
    // Defaults indexed by damage level, in the order of c_aColorKeys; DoReadScript passes them to
    // the layout's COLORS section.
    m_aColors[0] = UColor(60, 140, 60, 160);
    m_aColors[1] = UColor(220, 180, 40, 160);
    m_aColors[2] = UColor(220, 100, 20, 160);
    m_aColors[3] = UColor(180, 20, 20, 160);
}

CDamage::~CDamage() = default;

// Strings 0 to 3 are the damage levels and the sub-system names follow, so sub-system 8 has its
// name at string 12. Missing strings become empty text, and a long prompt is cut to the buffer.
void CDamage::Prompt(int32_t i, char* out, size_t size) const
{
    const char* name = m_Strings.GetString(i + 4);
    const char* level = m_Strings.GetString(m_aRecords[i].nLevel);
    std::snprintf(out, size, "%s - %s", name != nullptr ? name : "", level != nullptr ? level : "");
}

void CDamage::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    ApplyViewport();
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(STATION_FOV, m_pViewport);

    // Full-scale needle turns in degrees. A missing or non-finite entry takes the fallback before
    // the conversion to radians, so the hull's -76 becomes about -1.33.
    struct Angle
    {
        const char* key;
        float fallback;
        float* out;
    } const angles[] = { { "Hull", -76.0f, &m_fHullAngle }, { "CO2", 281.0f, &m_fCO2Angle },
        { "Flood", 281.0f, &m_fFloodAngle }, { "Fire", 125.0f, &m_fFireAngle } };
    for (const Angle& a : angles) {
        float degrees = a.fallback;
        profile.GetFloat("ANGLE", a.key, &degrees, a.fallback);
        *a.out = (std::isfinite(degrees) ? degrees : a.fallback) * DEGREES;
    }
    for (int32_t level = 0; level < 4; ++level)
        profile.GetColor("COLORS", c_aColorKeys[level], &m_aColors[level]);

    CSubControl* boat = g_pSubControl;
    char prompt[160];
    for (int32_t i = 0; i < SYSTEMS; ++i) {
        Record& record = m_aRecords[i];
        // A boat without the radar, or below without the detector, gets no rectangle for it, so
        // there is nothing to show or click.
        if (i == SYSTEM_RADAR && (boat == nullptr || !boat->HasRadar()))
            continue;
        if (i == SYSTEM_RADAR_DETECTOR && (boat == nullptr || !boat->HasRadarDetector()))
            continue;
        Prompt(i, prompt, sizeof prompt);
        for (int32_t v = 0; v < 3; ++v) {
            URect bounds;
            // A view that already has its rectangle is skipped, so reading the script again adds
            // no duplicates. A view the layout doesn't give leaves a null pointer, which later
            // loops skip.
            if (record.apRects[v] != nullptr
                || !profile.GetRect(c_aSections[i], c_aRectKeys[v], &bounds, 1.0f))
                continue;
            auto* rect = new IRect(bounds, m_aColors[0], 3, false, nullptr);
            rect->SetId(c_aRectIds[v] + i);
            AddOverlay(rect);
            AddOverlayPrompt(c_aRectIds[v] + i, prompt);
            // The record keeps the pointer for recolouring and for matching clicks; this class
            // never deletes the rectangle itself.
            record.apRects[v] = rect;
        }
    }

    IOverlay* crew = FindOverlay(ID_CREW);
    Required(crew, "pCrewOvly == 0");
    TPtr<BImage> image;
    image = LoadInterfaceImage("16HDamageAlpha", 0, 0);
    Required(image.Get(), "pImg == 0");
    const URect& first = crew->Bounds();
    // The height of the layout's icon picks the matching picture in the image, 4 by 9 or 4 by 12
    // pixels.
    const bool small = first.Height() == 9;
    const URect source = small ? URect { 242, 3, 246, 12 } : URect { 248, 3, 252, 15 };
    if (auto* icon = dynamic_cast<IImgOvly*>(crew))
        icon->SetUV(source);
    // Starts at 1 because the layout supplies the first icon. A complement of 44 adds 43 icons
    // with ids 451 to 493, the last one 301 pixels to the right. The m_nCrewIcons test prevents a
    // second row on another read.
    for (int32_t j = 1; j < m_nCrew && m_nCrewIcons == 0; ++j) {
        URect at = first;
        at.Offset(CREW_STEP * j, 0);
        auto* icon = new IImgOvly(at, image.Get(), source, crew->GetPriority(), true, &CREW_ABOARD, nullptr);
        icon->SetId(ID_CREW + j);
        AddOverlay(icon);
    }
    // Counts the layout's own icon too, since DoUpdate walks the ids from ID_CREW + 0.
    m_nCrewIcons = m_nCrew;
}

bool CDamage::DoCreateInterface()
{
    if (!CStation::DoCreateInterface())
        return false;
    m_fLastTime = GetRealTime();
    m_spCursor = LoadInterfaceImage("ArrowGeneric", INTERFACE_MASKED, 0);
    m_vEyeOffset = RVector3(0.0f, 18.0f, 22.0f);
    // The cast gives null both for a missing overlay and for one of another kind, and Required
    // reports either.
    m_pDialHull = dynamic_cast<IRotImage*>(FindOverlay(ID_DIAL_HULL));
    Required(m_pDialHull, "m_pDialHull == 0");
    m_pDialCO2 = dynamic_cast<IRotImage*>(FindOverlay(ID_DIAL_CO2));
    Required(m_pDialCO2, "m_pDialCO2 == 0");
    m_pDialFlood = dynamic_cast<IRotImage*>(FindOverlay(ID_DIAL_FLOOD));
    Required(m_pDialFlood, "m_pDialFlood == 0");
    m_pDialFloodRate = dynamic_cast<IDialLinear*>(FindOverlay(ID_DIAL_FLOOD_RATE));
    Required(m_pDialFloodRate, "m_pDialFloodRate == 0");
    m_pDialFire = dynamic_cast<IRotImage*>(FindOverlay(ID_DIAL_FIRE));
    Required(m_pDialFire, "m_pDialFire == 0");

    m_pNotes = new CDamageNotes;
    // The station works without the notes: if they can't be created the pointer goes back to null,
    // which the other methods test for.
    if (m_pNotes->Create(nullptr)) {
        m_pNotes->m_pStrings = &m_Strings;
        m_pNotes->Show(false);
    } else {
        delete m_pNotes;
        m_pNotes = nullptr;
    }
    ApplyViewport();
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(0);
    m_Queue.ReadFromBoat();
    return true;
}

void CDamage::DoDestroyInterface()
{
    // The notes go first because they point at this station's m_Strings.
    if (m_pNotes != nullptr) {
        m_pNotes->Close();
        delete m_pNotes;
        m_pNotes = nullptr;
    }
    CStation::DoDestroyInterface();
    // The base has torn down the window by now, so the borrowed pointers are dropped. A null
    // m_pDialHull also stops DoUpdate, and a zero icon count lets the next script read build the
    // crew row again.
    for (Record& record : m_aRecords)
        for (IRect*& rect : record.apRects)
            rect = nullptr;
    m_pDialHull = m_pDialCO2 = m_pDialFlood = m_pDialFire = nullptr;
    m_pDialFloodRate = nullptr;
    m_nCrewIcons = 0;
}

void CDamage::RefreshNotes()
{
    if (m_pNotes == nullptr)
        return;
    for (int32_t k = 0; k < PLACES; ++k) {
        auto* text = dynamic_cast<ITxtOvly*>(m_pNotes->FindOverlay(ID_NOTE_TEXT + k));
        auto* time = dynamic_cast<ITxtOvly*>(m_pNotes->FindOverlay(ID_NOTE_TIME + k));
        IOverlay* mark = m_pNotes->FindOverlay(ID_NOTE_MARK + k);
        const int32_t s = m_Queue.aPlaces[k];
        char line[96];
        // Free places must be blanked explicitly, or the text of an entry that has left the queue
        // would stay on screen.
        if (s == EMPTY) {
            if (text != nullptr)
                text->SetText("");
            if (time != nullptr)
                time->SetText("");
            if (mark != nullptr)
                mark->Show(false);
            continue;
        }
        const char* name = m_Strings.GetString(s + 4);
        std::snprintf(line, sizeof line, "%d. %s", k + 1, name != nullptr ? name : "");
        if (text != nullptr)
            text->SetText(line);
        float t = g_pSubControl != nullptr ? g_pSubControl->GetRepairTime(s) : 0.0f;
        if (!std::isfinite(t) || t < 0.0f)
            t = 0.0f;
        // The cap keeps the hours to two digits. A time of 5430 seconds gives 1 hour and 30
        // minutes, shown as 01:30 with the odd seconds dropped.
        t = std::fmin(t, 99.0f * 3600.0f);
        const int32_t hours = static_cast<int32_t>(t / 3600.0f);
        const int32_t minutes = static_cast<int32_t>((t - static_cast<float>(hours) * 3600.0f) / 60.0f);
        std::snprintf(line, sizeof line, "%02d:%02d", hours, minutes);
        if (time != nullptr)
            time->SetText(line);
        if (mark != nullptr)
            mark->Show(true);
    }
}

void CDamage::DoUpdate()
{
    CStation::DoUpdate();
    CSubControl* boat = g_pSubControl;
    // The hull dial stands for all five, which are set and cleared together.
    if (boat == nullptr || m_pDialHull == nullptr)
        return;
    // The needle shows the loss: full integrity is angle 0, and 0.75 turns it a quarter of the
    // full-scale angle.
    m_pDialHull->m_fAngle = (1.0f - boat->GetHullIntegrity()) * m_fHullAngle;
    m_pDialCO2->m_fAngle = boat->GetCO2Level() * m_fCO2Angle;
    float rate = 0.0f;
    const float flood = boat->GetFloodLevel(&rate);
    m_pDialFlood->m_fAngle = flood * m_fFloodAngle;
    // The neutral 0.5 gives no jitter, so a quiet dial draws no random number.
    m_pDialFloodRate->m_fValue = JitterFloodRate(rate, rate > LOW_READING ? Uniform() : 0.5f);
    const float fire = boat->GetFireLevel();
    m_pDialFire->m_fAngle = JitterFire(fire, fire > LOW_READING ? Uniform() : 0.5f) * m_fFireAngle;

    // Must come before RefreshNotes, so that the notes show this frame's order.
    m_Queue.ReadFromBoat();
    RefreshNotes();
    for (Record& record : m_aRecords) {
        record.nLevel = boat->GetSystemDamage(record.nIndex);
        // The record keeps the raw level for prompts and clicks; a level outside 0..3 is drawn as
        // level 0 so that it can't index past the colours.
        const int32_t level = record.nLevel >= 0 && record.nLevel < 4 ? record.nLevel : 0;
        for (IRect* rect : record.apRects) {
            if (rect == nullptr)
                continue;
            rect->Show(m_bShowAll || level != 0);
            rect->m_cFill = m_aColors[level];
        }
    }
    SUnit* unit = GetPlayerUnit();
    // A lost unit counts as nobody aboard. With 44 icons and 40 aboard, the last four take the
    // lost colour.
    int32_t aboard = unit != nullptr && unit->GetIntegrity() > 0.0f ? unit->m_nCrew : 0;
    for (int32_t j = 0; j < m_nCrewIcons; ++j)
        if (auto* icon = dynamic_cast<IImgOvly*>(FindOverlay(ID_CREW + j)))
            icon->SetColor(j < aboard ? CREW_ABOARD : CREW_LOST);
}

int32_t CDamage::SystemOfOverlay(const IOverlay* overlay) const
{
    if (overlay == nullptr)
        return -1;
    // Compares pointers, not ids, so an overlay of another window with the same id doesn't match.
    for (const Record& record : m_aRecords)
        for (const IRect* rect : record.apRects)
            if (rect != nullptr && rect == overlay)
                return record.nIndex;
    return -1;
}

bool CDamage::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    // The flag lasts while the key is held, and DoUpdate then shows the undamaged sub-systems as
    // well. The key isn't passed on.
    if (key == KEY_SPACE) {
        m_bShowAll = true;
        return true;
    }
    return CStation::DoKeyDown(key, shift, ctrl);
}

void CDamage::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_SPACE) {
        m_bShowAll = false;
        return;
    }
    CStation::DoKeyUp(key, shift, ctrl);
}

void CDamage::DoOverlayHover(IOverlay* overlay, bool entering)
{
    const int32_t s = SystemOfOverlay(overlay);
    if (s >= 0) {
        char prompt[160];
        // The prompt set at creation holds the level of that moment, so it is written anew before
        // the base handles the hover.
        Prompt(s, prompt, sizeof prompt);
        SetOverlayPrompt(overlay->GetId(), prompt);
    }
    CStation::DoOverlayHover(overlay, entering);
}

void CDamage::DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if (button == 1) {
        if (m_pNotes != nullptr)
            m_pNotes->Show(!m_pNotes->m_bVisible);
    } else {
        const int32_t s = SystemOfOverlay(overlay);
        // A sub-system at level 3, destroyed, can't be queued from the plan.
        if (s >= 0 && m_aRecords[s].nLevel != 3) {
            m_Queue.Raise(s);
            if (m_pNotes != nullptr)
                m_pNotes->Show(true);
        }
    }
    // Calls IWindow directly, so any press handling in CStation is passed over.
    IWindow::DoOverlayDown(overlay, pt, button, shift, ctrl);
}

void CDamage::DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    m_fYawRate = 0.0f;
    CStation::DoOverlayUp(overlay, pt, button, shift, ctrl);
}

void CDamage::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", controlId);
    CStation::DoControlActuate(controlId);
}

void CDamage::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    if ((id == MSG_RAISE || id == MSG_REMOVE) && param >= 0 && param < PLACES) {
        // The place may be free; Raise and Remove both reject EMPTY because it is negative.
        const int32_t s = m_Queue.aPlaces[param];
        if (id == MSG_RAISE)
            m_Queue.Raise(s);
        else
            m_Queue.Remove(s);
        // Shows the new order at once instead of waiting for the next update.
        RefreshNotes();
        return;
    }
    CStation::DoMessage(source, id, param, extra);
}
