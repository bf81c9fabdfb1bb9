/*
 * Builds the sea chart's icons and keeps them in one linked chain per group of kinds. The
 * GetOrCreate methods look for an icon of the same object first and make one only if there is
 * none, so repeated calls are harmless. Each new icon goes through AddIcon, which enters it in its
 * chain, the compositor and the view; RemoveIcon undoes all three and clears the display's own
 * pointers to the icon. Icons are therefore deleted through DeleteIcon, not directly. The
 * selected, own and note menu icons are plain pointers into these chains.
 */
#include "charts/CMapDisplay.h"

#include <cstdio>
#include <new>

#include "charts/CChartOvly.h"
#include "charts/CKV2MapIcon.h"
#include "engine/PLog.h"
#include "render/BEngine.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CLandBase.h"
#include "sim/realism/CRealismSettings.h"
#include "ui/ICmpsitr.h"
#include "ui/ITxtOvly.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "wwii/WWIISWorld.h"

int32_t CMapDisplay::c_nOverlayMode = 0;

namespace {

constexpr int32_t ID_OWN_BOAT = -1;
constexpr int32_t ID_ICON = -2;
constexpr int32_t ID_OBJECTIVE = -6;
constexpr int32_t ID_NOTE = -7;
// The other marks have priority 0; the boat's own stands above them.
constexpr int32_t OWN_MARK_PRIORITY = 1;

const SGeoPosition* BodyPosition(SUnit* unit)
{
    // The result points into the body itself, so it holds only while the body lives. A unit
    // without a physics object gives null, which callers must handle.
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    return body != nullptr ? &body->GetGeoPosition(false) : nullptr;
}

// A position to reach without a trigger: the objectives the chart numbers.
bool IsChartObjective(const WWIISObjective& o)
{
    // The numbering in the constructor and the count in GetOrCreateObjectiveIcon both rest on this
    // test, so the two stay in step.
    return o.m_nKind == OBJECTIVE_REACH && o.m_trigger.m_nKind == TRIGGER_NONE;
}

} // namespace

CMapDisplay::CMapDisplay(UProfile& profile, const char* section, const UPoint& origin, int32_t id)
    : CChartView(profile, section, origin, id)
{
    m_bRecentre = true;
    // Everything is shown when limited visibility is off or the boat's command is locked.
    m_bShowAll = (!g_realism.IsSet(CRealismSettings::LIMITED_VISIBILITY) || CommandLocked()) ? 1 : 0;
    CKV2MapIcon::SetRealism(g_realism.IsSet(CRealismSettings::LIMITED_VISIBILITY),
        g_realism.IsSet(CRealismSettings::TARGET_DATA));
    CMapOverlay::SetScreenCentre(m_nCentreX, m_nCentreY, GetRadiusSquared());
    m_dLimitNorth = 90.0;
    m_dLimitEast = 180.0;
    m_dLimitSouth = -60.0;
    m_dLimitWest = -180.0;
    m_cScaleLine = UColor(150, 130, 90, 255);
    m_cScaleText = UColor(200, 200, 50, 255);
    m_cGridLine = UColor(40, 108, 80, 255);
    m_cGridLabel = UColor(40, 108, 80, 255);
    m_cMeasureLine = UColor(150, 100, 60, 255);
    // The overlay mode is static and outlives a display, so a new chart opens with the grid as the
    // last one left it.
    m_bGridShown = c_nOverlayMode == 1;
    if (g_pEngine != nullptr)
        m_nLabelFont = g_pEngine->LoadFont("CIC");
    m_nMeasureFont = m_nLabelFont;

    if (g_pWorld != nullptr) {
        for (SBase* base = g_pWorld->GetFirstBase(); base != nullptr; base = base->GetNext())
            GetOrCreateBaseIcon(base);
        // Only a WWIISWorld has objectives; with another kind of world the cast gives null and the
        // chart gets no objective icons.
        if (WWIISWorld* world = dynamic_cast<WWIISWorld*>(g_pWorld)) {
            int32_t number = 0;
            for (int32_t i = 0; i < world->GetObjectiveCount(); ++i) {
                // The icon is found again by this element's address, so the reference must be to
                // the world's own array and not to a copy.
                const WWIISObjective& o = world->m_aObjectives[i];
                // The number rises only for objectives that pass the test: if the first and third
                // of three pass, they get 1 and 2.
                if (IsChartObjective(o))
                    GetOrCreateObjectiveIcon(&o, ++number);
            }
        }
    }
    // Without a surface the view stays an empty rectangle, and IsInView is then false for every
    // icon.
    if (m_pSurface != nullptr)
        m_rView = m_pSurface->Bounds();
    if (g_pWorld != nullptr) {
        int count = 0;
        const SMapNote* notes = g_pWorld->GetMapNotes(count);
        for (int i = 0; notes != nullptr && i < count; ++i)
            AddNoteIcon(notes[i].text, notes[i].longitude, notes[i].latitude);
    }
}

CMapDisplay::~CMapDisplay()
{
    DeleteReadouts();
    // DeleteIcon moves the chain's head on to the next icon, so each loop ends when its chain is
    // empty.
    for (int32_t chain = 0; chain < CHAIN_CNT; ++chain)
        while (m_apChains[chain] != nullptr)
            DeleteIcon(m_apChains[chain]);
}

bool CMapDisplay::CommandLocked()
{
    return g_pSubControl != nullptr && g_pSubControl->IsSuspended();
}

SUnitGroup* CMapDisplay::LocalGroup() const
{
    return g_pWorld != nullptr ? g_pWorld->GetLocalCommandGroup() : nullptr;
}

// ---- chains -----------------------------------------------------------------

int32_t CMapDisplay::ChainOf(const CKV2MapIcon* icon)
{
    // Contact and unit icons share a chain, so one search by unit covers both. RemoveIcon uses
    // this method to find the chain again, so an icon's kind must not change while it is chained.
    switch (icon->GetKind()) {
    case CKV2MapIcon::ICON_CONTACT:
    case CKV2MapIcon::ICON_UNIT:
        return CHAIN_UNITS;
    case CKV2MapIcon::ICON_GROUP:
        return CHAIN_GROUPS;
    case CKV2MapIcon::ICON_BASE:
        return CHAIN_BASES;
    case CKV2MapIcon::ICON_REPORT:
        return CHAIN_REPORTS;
    case CKV2MapIcon::ICON_OBJECTIVE:
        return CHAIN_OBJECTIVES;
    default:
        return CHAIN_NOTES;
    }
}

int32_t CMapDisplay::CountChain(int32_t chain) const
{
    int32_t n = 0;
    // GetChain returns null for an index out of range, so such a chain counts 0.
    for (CKV2MapIcon* icon = GetChain(chain); icon != nullptr; icon = icon->GetNextIcon())
        ++n;
    return n;
}

void CMapDisplay::AddIcon(CKV2MapIcon* icon)
{
    // The callers pass on the result of a nothrow new untested, so null here means that memory ran
    // out and no icon is added.
    if (icon == nullptr)
        return;
    // A reference to the head, so that the assignment below changes the chain itself. Append is
    // called on the head and needs one, hence the separate case for an empty chain.
    CKV2MapIcon*& head = m_apChains[ChainOf(icon)];
    if (head == nullptr)
        head = icon;
    else
        head->Append(icon);
    if (pMyHandler != nullptr)
        pMyHandler->SelectLayer();
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(icon);
    AddOverlay(icon);
}

void CMapDisplay::RemoveIcon(CKV2MapIcon* icon)
{
    if (icon == nullptr)
        return;
    CKV2MapIcon*& head = m_apChains[ChainOf(icon)];
    if (head == icon) {
        // The head has no icon before it to unlink it from, so the chain is moved on here.
        // Clearing the link keeps the removed icon from still leading into the chain.
        head = icon->GetNextIcon();
        icon->m_pNextIcon = nullptr;
    } else if (head != nullptr)
        head->Unlink(icon);
    RemoveOverlay(icon);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->RemoveOverlay(icon);
    // DeleteIcon frees the icon right after this call, so pointers still naming it would dangle.
    // Removing the selected icon thus also ends the selection.
    if (icon == m_pSelectedIcon)
        m_pSelectedIcon = nullptr;
    if (icon == m_pNoteMenuIcon)
        m_pNoteMenuIcon = nullptr;
    if (icon == m_pOwnIcon)
        m_pOwnIcon = nullptr;
}

void CMapDisplay::DeleteIcon(CKV2MapIcon* icon)
{
    if (icon == nullptr)
        return;
    RemoveIcon(icon);
    delete icon;
}

CKV2MapIcon* CMapDisplay::FindUnitIcon(const SUnit* unit) const
{
    // A contact icon that carries this unit counts as a match too, so GetOrCreateUnitIcon then
    // returns that icon instead of adding a second.
    for (CKV2MapIcon* i = m_apChains[CHAIN_UNITS]; i != nullptr; i = i->GetNextIcon())
        if (i->GetUnit() == unit)
            return i;
    return nullptr;
}

CKV2MapIcon* CMapDisplay::FindContactIcon(const SContact* contact) const
{
    for (CKV2MapIcon* i = m_apChains[CHAIN_UNITS]; i != nullptr; i = i->GetNextIcon())
        if (i->GetContact() == contact)
            return i;
    return nullptr;
}

CKV2MapIcon* CMapDisplay::FindGroupIcon(const SUnitGroup* group) const
{
    for (CKV2MapIcon* i = m_apChains[CHAIN_GROUPS]; i != nullptr; i = i->GetNextIcon())
        if (i->GetGroup() == group)
            return i;
    return nullptr;
}

CKV2MapIcon* CMapDisplay::FindBaseIcon(const SBase* base) const
{
    for (CKV2MapIcon* i = m_apChains[CHAIN_BASES]; i != nullptr; i = i->GetNextIcon())
        if (i->GetBase() == base)
            return i;
    return nullptr;
}

CKV2MapIcon* CMapDisplay::FindReportIcon(const SSightingReport* report) const
{
    // Compares the record's address; FindReportIconById compares the id inside the record and so
    // also finds a report whose address the caller does not know.
    for (CKV2MapIcon* i = m_apChains[CHAIN_REPORTS]; i != nullptr; i = i->GetNextIcon())
        if (i->GetReport() == report)
            return i;
    return nullptr;
}

CKV2MapIcon* CMapDisplay::FindReportIconById(int32_t id) const
{
    for (CKV2MapIcon* i = m_apChains[CHAIN_REPORTS]; i != nullptr; i = i->GetNextIcon())
        if (i->GetReport() != nullptr && i->GetReport()->id == id)
            return i;
    return nullptr;
}

CKV2MapIcon* CMapDisplay::FindObjectiveIcon(const WWIISObjective* objective) const
{
    for (CKV2MapIcon* i = m_apChains[CHAIN_OBJECTIVES]; i != nullptr; i = i->GetNextIcon())
        if (i->GetObjective() == objective)
            return i;
    return nullptr;
}

CKV2MapIcon* CMapDisplay::ContainsIcon(IOverlay* overlay) const
{
    // Only addresses are compared, so overlay may be any overlay at all, or null, and is never
    // dereferenced. A hit returns the chain's own typed pointer, which spares the caller a cast.
    for (int32_t chain = 0; chain < CHAIN_CNT; ++chain)
        for (CKV2MapIcon* i = m_apChains[chain]; i != nullptr; i = i->GetNextIcon())
            if (i == overlay)
                return i;
    return nullptr;
}

bool CMapDisplay::IsInView(const CKV2MapIcon* icon) const
{
    const UPoint p = icon->GetScreenPosition();
    // Left and top belong to the view, right and bottom do not: in a view from 0 to 800 an x of
    // 799 is inside and 800 is outside.
    return m_rView.left <= p.x && p.x < m_rView.right && m_rView.top <= p.y && p.y < m_rView.bottom;
}

CKV2MapIcon* CMapDisplay::GetOrCreateUnitIcon(SUnit* unit)
{
    if (unit == nullptr)
        return nullptr;
    if (CKV2MapIcon* icon = FindUnitIcon(unit))
        return icon;
    const SGeoPosition* p = BodyPosition(unit);
    const bool player = g_pWorld != nullptr && unit == g_pWorld->GetPlayerUnit();
    // A unit without a body starts at longitude and latitude 0.
    CKV2MapIcon* icon = new (std::nothrow) CKV2MapIcon(
        unit, player ? ID_OWN_BOAT : ID_ICON, p ? p->GetLongitude() : 0.0, p ? p->GetLatitude() : 0.0);
    // The boat's own mark lies over the marks around her, so that a ship or
    // a group close by never hides her from the pointer: a press on her
    // mark always starts a course from her.
    if (icon != nullptr && player)
        icon->SetPriority(OWN_MARK_PRIORITY);
    AddIcon(icon);
    return icon;
}

CKV2MapIcon* CMapDisplay::GetOrCreateContactIcon(SContact* contact)
{
    if (contact == nullptr)
        return nullptr;
    if (CKV2MapIcon* icon = FindContactIcon(contact))
        return icon;
    const SGeoPosition& p = contact->GetPosition();
    CKV2MapIcon* icon = new (std::nothrow) CKV2MapIcon(contact, ID_ICON, p.GetLongitude(), p.GetLatitude());
    AddIcon(icon);
    return icon;
}

CKV2MapIcon* CMapDisplay::GetOrCreateGroupIcon(SUnitGroup* group)
{
    if (group == nullptr)
        return nullptr;
    if (CKV2MapIcon* icon = FindGroupIcon(group))
        return icon;
    const SGeoPosition& p = group->GetPosition();
    CKV2MapIcon* icon = new (std::nothrow) CKV2MapIcon(group, ID_ICON, p.GetLongitude(), p.GetLatitude());
    AddIcon(icon);
    return icon;
}

CKV2MapIcon* CMapDisplay::GetOrCreateBaseIcon(SBase* base)
{
    if (base == nullptr)
        return nullptr;
    if (CKV2MapIcon* icon = FindBaseIcon(base))
        return icon;
    // Only a CLandBase can ask for its name on the left; for any other base the cast gives null
    // and the flag is false.
    const CLandBase* land = dynamic_cast<const CLandBase*>(base);
    CKV2MapIcon* icon = new (std::nothrow) CKV2MapIcon(base, land != nullptr && land->IsNameLeft(), ID_ICON,
        base->m_geoPos.GetLongitude(), base->m_geoPos.GetLatitude());
    AddIcon(icon);
    return icon;
}

CKV2MapIcon* CMapDisplay::GetOrCreateReportIcon(const SSightingReport* report)
{
    if (report == nullptr)
        return nullptr;
    if (CKV2MapIcon* icon = FindReportIcon(report))
        return icon;
    // The owned flag is left at false, so the icon does not delete the report. The record must
    // outlive the icon, since FindReportIconById reads it.
    CKV2MapIcon* icon = new (std::nothrow) CKV2MapIcon(report, ID_ICON, report->longitude, report->latitude);
    AddIcon(icon);
    return icon;
}

CKV2MapIcon* CMapDisplay::GetOrCreateObjectiveIcon(const WWIISObjective* objective, int32_t number)
{
    if (objective == nullptr)
        return nullptr;
    if (CKV2MapIcon* icon = FindObjectiveIcon(objective))
        return icon;
    // A number of -1 asks for one to be worked out: the count of chart objectives in the world, so
    // with three of them the icon gets 3.
    if (number == -1) {
        number = 0;
        if (WWIISWorld* world = dynamic_cast<WWIISWorld*>(g_pWorld))
            for (int32_t i = 0; i < world->GetObjectiveCount(); ++i)
                number += IsChartObjective(world->m_aObjectives[i]) ? 1 : 0;
    }
    CKV2MapIcon* icon = new (std::nothrow)
        CKV2MapIcon(objective, number, ID_OBJECTIVE, objective->GetLongitude(), objective->GetLatitude());
    AddIcon(icon);
    return icon;
}

CKV2MapIcon* CMapDisplay::AddNoteIcon(const char* text, double lon, double lat)
{
    if (text == nullptr)
        return nullptr;
    // Notes are not searched for a double, so the same text added twice gives two icons. The
    // world's own list is not written here, which lets the constructor pass that list through this
    // method.
    CKV2MapIcon* icon = new (std::nothrow) CKV2MapIcon(text, ID_NOTE, lon, lat);
    AddIcon(icon);
    if (icon != nullptr)
        icon->Place();
    return icon;
}

void CMapDisplay::DeleteNoteUnderMenu()
{
    CKV2MapIcon* icon = m_pNoteMenuIcon;
    if (icon == nullptr)
        return;
    // The world's note is identified by position and text, and these are read from the icon, so
    // this must come before the icon is deleted. DeleteIcon then clears m_pNoteMenuIcon as well.
    if (g_pWorld != nullptr && icon->GetNote() != nullptr)
        g_pWorld->RemoveMapNote(icon->m_dLongitude, icon->m_dLatitude, icon->GetNote());
    DeleteIcon(icon);
}

void CMapDisplay::RenewContacts(SPlot* plot)
{
    for (CKV2MapIcon* icon = m_apChains[CHAIN_UNITS]; icon != nullptr;) {
        // Fetched first, because the icon may be deleted below and its link with it.
        CKV2MapIcon* next = icon->GetNextIcon();
        if (icon->GetContact() != nullptr) {
            // Stays null without a plot or a unit, and then the contact icon is deleted; a null
            // plot therefore clears all contact icons. Icons without a contact are left alone.
            SContact* renewed = nullptr;
            if (plot != nullptr && icon->GetUnit() != nullptr)
                renewed = plot->FindContactByUnitId(icon->GetUnit()->GetID(), 0);
            // Rebinding keeps the same icon object, so a selected contact stays selected when its
            // record is replaced.
            if (renewed != nullptr)
                icon->SetContact(renewed);
            else
                DeleteIcon(icon);
        }
        icon = next;
    }
}

SContact* CMapDisplay::GetSelectedContact() const
{
    // Null can also mean that the selected icon stands for something other than a contact.
    return m_pSelectedIcon != nullptr ? m_pSelectedIcon->GetContact() : nullptr;
}

void CMapDisplay::SelectContact(SContact* contact)
{
    // Stays null if contact is null or has no icon on the chart. The old selection is then
    // unmarked and dropped, while the TDC keeps its target.
    CKV2MapIcon* icon = nullptr;
    if (contact != nullptr)
        for (CKV2MapIcon* i = m_apChains[CHAIN_UNITS]; i != nullptr && icon == nullptr; i = i->GetNextIcon())
            if (i->GetContact() == contact)
                icon = i;
    // An icon chosen again is not unmarked first; only a different one loses its mark.
    if (m_pSelectedIcon != nullptr && m_pSelectedIcon != icon)
        m_pSelectedIcon->SetMarked(false);
    m_pSelectedIcon = icon;
    if (icon != nullptr) {
        icon->SetMarked(true);
        if (g_pSubControl != nullptr)
            g_pSubControl->SetTdcTarget(contact);
    }
}

void CMapDisplay::SetOwnUnit(SUnit* unit)
{
    m_pOwnUnit = unit;
    if (unit != nullptr) {
        // The projection is shared by the map overlays, so it is set to this chart's centre and
        // scale before the icon is placed.
        CMapOverlay::SetProjection((float)m_dCentreLon, (float)m_dCentreLat, m_fK);
        m_pOwnIcon = GetOrCreateUnitIcon(unit);
        if (m_pOwnIcon != nullptr)
            m_pOwnIcon->Place();
    } else {
        // Only the pointer is cleared; the icon itself stays in the units chain.
        m_pOwnIcon = nullptr;
        Redraw();
    }
}

void CMapDisplay::SetOverlayMode(int32_t mode)
{
    // A mode outside 0 to 2 falls back to 0, so 3 switches the overlays off. The value is static
    // and holds for charts opened later too.
    c_nOverlayMode = mode >= 0 && mode <= 2 ? mode : 0;
    m_bGridShown = c_nOverlayMode == 1;
}
