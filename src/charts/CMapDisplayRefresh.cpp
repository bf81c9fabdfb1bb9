// The map's per-frame rules: which icons exist, where they stand and which
// of them show, by zoom level and by what the boat may know.
#include <new>

#include "charts/CKV2MapIcon.h"
#include "charts/CMapDisplay.h"
#include "sim/boat/CSubControl.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

namespace {

// The body flag of a unit kept off the chart.
constexpr uint32_t BODY_HIDDEN = 0x800;
// From this zoom level on, contacts show one by one.
constexpr int32_t UNIT_ZOOM = 7;

// A unit without a physics body counts as hidden too.
bool IsHidden(SUnit* unit)
{
    SObject* body = unit->GetPhysicsObject();
    return body == nullptr || (body->GetFlags() & BODY_HIDDEN) != 0;
}

// Calls visit for every unit of the group's tree (its own, then its child
// groups' in turn).
template <typename Visit> void ForEachTreeUnit(SUnitGroup* group, Visit visit)
{
    // The sibling is read after visit returns, so visit may delete icons but must not take the
    // unit out of its group.
    for (SUnit* u = group->GetFirstMember(); u != nullptr; u = u->GetGroupSibling())
        visit(u);
    for (SUnitGroup* child = group->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        ForEachTreeUnit(child, visit);
}

// Decides between one symbol for the whole group and icons for its units. A null group, or one
// without a top group, counts as not moving.
bool TopMoving(SUnitGroup* group)
{
    SUnitGroup* top = group != nullptr ? group->GetTopGroup() : nullptr;
    return top != nullptr && top->IsTopGroupMoving();
}

} // namespace

void CMapDisplay::Refresh()
{
    // Goes first because icons and waypoints are placed by the centre and scale it brings up to
    // date.
    CentreOn(m_dCentreLon, m_dCentreLat);
    RefreshIcons();
    UpdateWaypoints(m_dCentreLon, m_dCentreLat);
}

void CMapDisplay::PlaceAndShow(CKV2MapIcon* icon, bool shown)
{
    icon->Place();
    icon->Show(shown);
}

// The own boat's icon is spared, as the boat may belong to the tree being cleared.
void CMapDisplay::DeleteTreeUnitIcons(SUnitGroup* group)
{
    ForEachTreeUnit(group, [this](SUnit* u) {
        if (u != m_pOwnUnit)
            DeleteIcon(FindUnitIcon(u));
    });
}

// Used when everything is shown, so the group counts as fully known. While its top group moves,
// the group symbol stands for all and the unit icons are deleted; once it stops, the next refresh
// makes them again.
void CMapDisplay::ShowGroupTree(SUnitGroup* group, SPlot* plot)
{
    bool visible = false;
    ForEachTreeUnit(group, [&visible](SUnit* u) { visible = visible || !IsHidden(u); });
    // One unit that isn't hidden is enough to put the group on the chart.
    if (!visible)
        return;
    if (CKV2MapIcon* icon = GetOrCreateGroupIcon(group)) {
        icon->m_bClassKnown = 1;
        icon->m_bSideKnown = 1;
        icon->m_bPositionKnown = 1;
    }
    if (TopMoving(group)) {
        DeleteTreeUnitIcons(group);
        return;
    }
    SUnit* player = g_pWorld != nullptr ? g_pWorld->GetPlayerUnit() : nullptr;
    ForEachTreeUnit(group, [&](SUnit* u) {
        if (u == player || IsHidden(u))
            return;
        CKV2MapIcon* icon = GetOrCreateUnitIcon(u);
        // The contact is looked up only while the icon has none, which spares the search on later
        // frames.
        if (icon != nullptr && icon->GetContact() == nullptr && plot != nullptr)
            icon->SetContact(plot->FindContactForUnit(u));
    });
}

void CMapDisplay::ShowContacts(SPlot* plot)
{
    SUnitGroup* local = LocalGroup();
    for (SContact* c = plot->GetFirstContact(); c != nullptr; c = c->GetNext()) {
        SUnit* unit = c->GetUnit();
        if (unit == nullptr)
            continue;
        // Units of the own group get a unit icon and add nothing to what is known of a group.
        if (local != nullptr && local->Contains(unit)) {
            GetOrCreateUnitIcon(unit);
            continue;
        }
        CKV2MapIcon* contactIcon = FindContactIcon(c);
        // A unit that already has a unit icon, such as a tracked torpedo, gets no contact icon, so
        // it doesn't stand on the chart twice.
        if (contactIcon == nullptr && FindUnitIcon(unit) == nullptr)
            contactIcon = GetOrCreateContactIcon(c);
        SUnitGroup* group = unit->GetGroup();
        SUnitGroup* top = group != nullptr ? group->GetTopGroup() : nullptr;
        if (top == nullptr)
            continue;
        CKV2MapIcon* groupIcon = GetOrCreateGroupIcon(top);
        if (groupIcon == nullptr)
            continue;
        // The group is a contact now: its sighting report leaves the chart.
        if (g_pSubControl != nullptr && g_pSubControl->FindSighting(top->GetID()) != nullptr)
            DeleteIcon(FindReportIconById(top->GetID()));
        const uint32_t know = c->m_uFlags;
        const uint32_t fix = CONTACT_RANGE | CONTACT_BEARING | CONTACT_HEIGHT;
        // Range, bearing and height must all be known; a contact with only range and bearing fails
        // the comparison.
        const bool positionKnown = (know & fix) == fix;
        // The flags add up over the group's contacts, so one member of known type makes the class
        // known. RefreshIcons clears them before each round.
        groupIcon->m_bClassKnown |= (know & CONTACT_TYPE_KNOWN) ? 1 : 0;
        groupIcon->m_bSideKnown |= (know & CONTACT_ALIGNMENT_KNOWN) ? 1 : 0;
        groupIcon->m_bPositionKnown |= positionKnown ? 1 : 0;
        // A tracked group gives way to its contacts' own icons at close zoom, so this needs a
        // contact icon to take its place.
        if (contactIcon != nullptr && (positionKnown || c->m_nAreaCnt > 2))
            groupIcon->m_bPositionTracked = 1;
    }
}

void CMapDisplay::ShowReports()
{
    if (g_pSubControl == nullptr)
        return;
    for (const CSubControl::SSightingMarker* m = g_pSubControl->GetFirstSighting(); m != nullptr;
         m = m->pNext) {
        SUnitGroup* group = g_pWorld != nullptr ? g_pWorld->FindGroup(m->nId) : nullptr;
        // A group with an icon of its own needs no report. An id that finds no group still gets
        // one.
        if (group != nullptr && FindGroupIcon(group) != nullptr)
            continue;
        CKV2MapIcon* icon = FindReportIconById(m->nId);
        if (icon == nullptr) {
            SSightingReport* report = new (std::nothrow) SSightingReport;
            if (report == nullptr)
                continue;
            report->id = m->nId;
            report->group = group;
            icon = new (std::nothrow) CKV2MapIcon(report, -2, m->dLongitude, m->dLatitude, true);
            if (icon == nullptr) {
                // No icon took the report over, so it has to be freed here.
                delete report;
                continue;
            }
            AddIcon(icon);
        }
        // The boat's marker moves with each new report of the group.
        SSightingReport* report = const_cast<SSightingReport*>(icon->GetReport());
        report->longitude = m->dLongitude;
        report->latitude = m->dLatitude;
        report->time = m->fTime;
        report->kind = m->nKind;
        // The icon is placed by its own position, so that must follow the report's.
        icon->m_dLongitude = m->dLongitude;
        icon->m_dLatitude = m->dLatitude;
    }
}

void CMapDisplay::RefreshIcons()
{
    // 1. Every torpedo of the boat in the water.
    if (g_pSubControl != nullptr)
        for (int32_t n = 0; n < g_pSubControl->GetTrackCount(); ++n)
            if (SUnit* torpedo = g_pSubControl->GetTrack(n).pTorpedo)
                GetOrCreateUnitIcon(torpedo);

    // 2. What the groups are known to be is learned again every frame.
    if (!m_bShowAll)
        for (CKV2MapIcon* g = m_apChains[CHAIN_GROUPS]; g != nullptr; g = g->GetNextIcon())
            g->m_bClassKnown = g->m_bSideKnown = g->m_bPositionKnown = g->m_bPositionTracked = 0;

    // 3. Contacts and groups.
    SUnit* player = g_pWorld != nullptr ? g_pWorld->GetPlayerUnit() : nullptr;
    SPlot* plot = player != nullptr ? player->GetPlot() : nullptr;
    if (plot != nullptr) {
        // Set again here because CentreOn sets it only when there is an own boat icon.
        CMapOverlay::SetProjection((float)m_dCentreLon, (float)m_dCentreLat, m_fK);
        if (m_bShowAll) {
            SUnitGroup* local = LocalGroup();
            for (int32_t i = 0; i < WORLD_GROUP_MAX; ++i) {
                SUnitGroup* group = g_pWorld->GetGroup(i);
                // A boat alone in its group gets no group symbol; the own icon is enough.
                if (group == nullptr || (group == local && group->GetUnitCount() <= 1))
                    continue;
                ShowGroupTree(group, plot);
            }
        } else
            ShowContacts(plot);
    }

    // 4. Sighting reports of groups the chart does not show otherwise.
    ShowReports();

    SUnitGroup* local = LocalGroup();
    const bool close = m_nZoom >= UNIT_ZOOM;
    // 5 and 6: groups and units by zoom level.
    for (CKV2MapIcon* g = m_apChains[CHAIN_GROUPS]; g != nullptr; g = g->GetNextIcon()) {
        // At far zoom every group in view shows except the own one. From level 7 on, a group shows
        // if it is moving or, unless everything is shown, if it isn't tracked. So a stopped,
        // tracked group hides and leaves the place to its contacts.
        SUnitGroup* group = g->GetGroup();
        g->Place();
        bool shown;
        if (group == local)
            shown = false;
        else if (!close)
            shown = IsInView(g);
        else if (m_bShowAll)
            shown = TopMoving(group) && IsInView(g);
        else if (!g->m_bPositionTracked)
            shown = IsInView(g);
        else
            shown = TopMoving(group) && IsInView(g);
        g->Show(shown);
    }
    for (CKV2MapIcon* u = m_apChains[CHAIN_UNITS]; u != nullptr; u = u->GetNextIcon()) {
        u->Place();
        // The trail is recorded whether or not the icon shows, so it has no gap when the icon
        // comes back into view.
        u->RecordTrail();
        bool shown = IsInView(u);
        if (!close) {
            SUnit* unit = u->GetUnit();
            // At far zoom only units of the own group stand alone; the others are covered by their
            // group symbols.
            shown = shown && unit != nullptr && local != nullptr && local->Contains(unit);
        }
        u->Show(shown);
    }
    // 7. Bases, reports, objectives and notes.
    for (int32_t chain : { CHAIN_BASES, CHAIN_REPORTS, CHAIN_OBJECTIVES, CHAIN_NOTES })
        for (CKV2MapIcon* i = m_apChains[chain]; i != nullptr; i = i->GetNextIcon())
            PlaceAndShow(i, IsInView(i));
}
