// The scenario's radio and tutorial events with their triggers, and the
// radio reports the player's boat may send.

#include "sim/game/CKV2World.h"

#include "ai/AIObject.h"
#include "ai/AIUnit.h"
#include "charts/CNavalGrid.h"
#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CRadioMsg.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/msglog/MsgLogTexts.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SDateTime.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Health below which the boat may call for help.
constexpr float MAYDAY_HEALTH = 0.2f;
// OnGroupSighted does not use this bit; only the contact report tests it, so a contact without it
// never counts as reportable, whatever its alignment.
constexpr uint32_t CONTACT_FLAG_SIDE_KNOWN = 0x1;
constexpr int DEFAULT_KEY_SPACE = 0x39;

struct TriggerName
{
    const char* text;
    int32_t trigger;
};

const TriggerName c_aTriggers[] = {
    { "TIME", RADIO_TRIGGER_TIME },
    { "WAYPT", RADIO_TRIGGER_WAYPT },
    { "WOLFPACK", RADIO_TRIGGER_WOLFPACK },
    { "DESTRUCT", RADIO_TRIGGER_DESTRUCT },
    { "SIGHTING", RADIO_TRIGGER_SIGHTING },
    { "CONTINUE", RADIO_TRIGGER_CONTINUE },
    { "STATION", RADIO_TRIGGER_STATION },
    { "KEYCMD", RADIO_TRIGGER_KEYCMD },
};

// The comparison ignores case. An unlisted word yields RADIO_TRIGGER_NONE, on which
// ReadRadioEvents drops the whole section.
int32_t ParseTrigger(const char* text)
{
    for (const TriggerName& t : c_aTriggers)
        if (strcasecmp(text, t.text) == 0)
            return t.trigger;
    return RADIO_TRIGGER_NONE;
}

// Copies at most size - 1 characters over a zeroed field, so the result is terminated even when
// cut: a 64-byte buffer takes 63 characters. A null source gives an empty text; size must be at
// least 1.
void CopyCut(char* dst, size_t size, const char* src)
{
    std::memset(dst, 0, size);
    if (src)
        std::memcpy(dst, src, strnlen(src, size - 1));
}

const char* GridSquare(double longitude, double latitude)
{
    return g_pNavalGrid ? g_pNavalGrid->GetGridSquare(longitude, latitude) : "NO GRID";
}

} // namespace

// ---- Reading the events ------------------------------------------------------------

void CKV2World::ReadRadioEvents(UProfile* scenario, int date, int time)
{
    // The mission's start is the zero point from which the TIME events are counted in seconds.
    SDateTime start;
    start.Set(date, time);
    char section[32], text[PROFILE_VALUE_LENGTH];
    // A gap in the numbering does not end the reading. The section numbers set the list order,
    // which the tutorial later follows.
    for (int n = 1; n <= RADIO_EVENT_SECTION_MAX; ++n) {
        std::snprintf(section, sizeof section, "RADIO%d", n);
        if (!scenario->GetString(section, "Trigger", text, "", (int)sizeof text))
            continue;
        const int32_t trigger = ParseTrigger(text);
        if (trigger == RADIO_TRIGGER_NONE) {
            LogPrintf("Scenario [%s] Trigger \"%s\": no such trigger, no event\n", section, text);
            continue;
        }
        auto* event = new RadioEvent;
        event->m_nTrigger = trigger;
        scenario->GetString(section, "Type", text, "MESSAGE", (int)sizeof text);
        event->m_bTutorial = strcasecmp(text, "TUTORIAL") == 0;
        scenario->GetString(section, "File", text, "", (int)sizeof text);
        CopyCut(event->m_szFile, sizeof event->m_szFile, text);
        scenario->GetString(section, "Title", text, "", (int)sizeof text);
        CopyCut(event->m_szTitle, sizeof event->m_szTitle, text);
        scenario->GetInt(section, "TimeCompression", &event->m_nTimeCompression, -1);

        switch (trigger) {
        case RADIO_TRIGGER_TIME: {
            int eventDate = date, eventTime = time;
            scenario->GetInt(section, "Time", &eventTime, time);
            scenario->GetInt(section, "Date", &eventDate, date);
            SDateTime when;
            when.Set(eventDate, eventTime);
            // The event time becomes seconds after the start: a mission starting at 22:00 with an
            // event at 01:30 the next day gives 3.5 hours, or 12600. Without a Date key the
            // mission's own date is used, so an event past midnight needs one.
            const double seconds = when.DaysSince(start) * 86400.0;
            // A value that is not finite would never compare as due in a sensible way, so it
            // becomes 0 and the event is due as soon as the mission clock has passed its start.
            event->m_fTime = std::isfinite(seconds) ? (float)seconds : 0.0f;
            break;
        }
        case RADIO_TRIGGER_WAYPT:
        case RADIO_TRIGGER_SIGHTING:
            // A group that cannot be found leaves the pointer null and the id at -1. The event
            // stays in the list, but the waypoint and sighting notifications pass over it.
            if (scenario->GetString(section, "Group", text, "", (int)sizeof text)) {
                const int32_t id = ParseGroupId(scenario, text);
                event->m_pGroup = id == -1 ? nullptr : FindGroup(id);
                event->m_nGroupId = event->m_pGroup ? id : -1;
            }
            if (trigger == RADIO_TRIGGER_WAYPT) {
                scenario->GetFloat(section, "Longitude", &event->m_fLongitude, 0.0f);
                scenario->GetFloat(section, "Latitude", &event->m_fLatitude, 0.0f);
            }
            break;
        case RADIO_TRIGGER_DESTRUCT: {
            int id = -1;
            // The Unit key takes precedence. If it is present but names an unknown unit, the Group
            // key is not consulted and the event has no target.
            if (scenario->GetInt(section, "Unit", &id, -1)) {
                event->m_pUnit = FindUnit(id);
                event->m_nUnitId = event->m_pUnit ? id : -1;
            } else {
                scenario->GetInt(section, "Group", &id, -1);
                event->m_pGroup = id == -1 ? nullptr : FindGroup(id);
                event->m_nGroupId = event->m_pGroup ? id : -1;
            }
            break;
        }
        case RADIO_TRIGGER_STATION:
            scenario->GetInt(section, "Station", &event->m_nStation, 0);
            break;
        case RADIO_TRIGGER_KEYCMD:
            scenario->GetKeyCode(section, "KeyCmd", &event->m_nKeyCode, DEFAULT_KEY_SPACE);
            break;
        // WOLFPACK and CONTINUE events need no keys beyond the common ones.
        default:
            break;
        }
        AppendEvent(event);
    }
}

// Walks the links themselves rather than the events, so an empty list needs no special case: tail
// then still points at m_pEvents.
void CKV2World::AppendEvent(RadioEvent* event)
{
    event->m_pNext = nullptr;
    RadioEvent** tail = &m_pEvents;
    while (*tail)
        tail = &(*tail)->m_pNext;
    *tail = event;
}

// ---- Firing ------------------------------------------------------------------------

CRadioMsg* CKV2World::AddRadioMessage(const char* title, const char* file)
{
    // The boat's radio traffic: the boat's control holds it until the boat
    // is on the surface, then the radio room logs it and the crew reports
    // it on the message strip.
    auto* message = new CRadioMsg(title, file);
    // Callers add their parameters through the returned pointer after the message has been queued
    // here. Without a boat control the message waits in m_pTraffic until TakeRadioTraffic collects
    // it.
    if (g_pSubControl)
        g_pSubControl->QueueIncomingRadio(message);
    else
        CRadioMsg::Append(m_pTraffic, message);
    return message;
}

// Hands over the whole chain and empties the member, so a second call returns null until new
// traffic arrives.
CRadioMsg* CKV2World::TakeRadioTraffic()
{
    CRadioMsg* traffic = m_pTraffic;
    m_pTraffic = nullptr;
    return traffic;
}

// Returns the queued message for a plain event, but null for a tutorial event, which goes to the
// top handler instead and does not use extra.
CRadioMsg* CKV2World::FireEvent(RadioEvent* event, const char* extra)
{
    if (!event)
        return nullptr;
    // Marked before anything is sent, so a handler that calls back into the world already finds
    // the event fired.
    event->m_bFired = true;
    if (event->m_bTutorial) {
        // The tutorial's place moves to the event just fired, so NextTutorialEvent goes on from
        // here even if a time or sighting trigger jumped ahead.
        m_pTutorialEvent = event;
        if (event->m_nTimeCompression != -1) {
            if (g_pSubControl)
                g_pSubControl->SetTimeCompression(event->m_nTimeCompression, 0);
            else
                SetTimeCompression(event->m_nTimeCompression);
        }
        SendToTopHandler(this, WORLD_MSG_TUTORIAL_EVENT, (intptr_t)event);
        return nullptr;
    }
    CRadioMsg* message = AddRadioMessage(event->m_szTitle, event->m_szFile);
    if (extra)
        message->AddParameter(extra);
    return message;
}

// Each due event fires at the first call after its time has passed, in list order when several are
// due. The comparison is strict: an event at 0 does not fire while the clock still reads 0.
void CKV2World::FireTimeEvents()
{
    const float now = MissionTime();
    for (RadioEvent* e = m_pEvents; e; e = e->m_pNext)
        if (e->m_nTrigger == RADIO_TRIGGER_TIME && !e->m_bFired && e->m_fTime < now)
            FireEvent(e, nullptr);
}

// Moves the tutorial's place to the next tutorial event, skipping plain messages. With CONTINUE,
// KEYCMD, CONTINUE in the list, the first call shows the first event, the second only moves to the
// KEYCMD event, which then waits for its key, and the third shows the last.
void CKV2World::NextTutorialEvent()
{
    RadioEvent* e = m_pTutorialEvent ? m_pTutorialEvent->m_pNext : m_pEvents;
    while (e && !e->m_bTutorial)
        e = e->m_pNext;
    // At the end of the list the place stays on the last tutorial event.
    if (!e)
        return;
    m_pTutorialEvent = e;
    if (e->m_nTrigger == RADIO_TRIGGER_CONTINUE) {
        SendToTopHandler(this, WORLD_MSG_TUTORIAL_EVENT, (intptr_t)e);
        e->m_bFired = true;
    }
}

// Clearing the place makes the search begin at the list head. Fired flags stay set: CONTINUE
// events are shown again regardless, while station and key events that have fired do not fire
// again.
void CKV2World::RestartTutorial()
{
    m_pTutorialEvent = nullptr;
    NextTutorialEvent();
}

// ---- Notifications -------------------------------------------------------------------

void CKV2World::OnWaypointReached(SUnitGroup* group, float longitude, float latitude)
{
    // The coordinates are compared exactly, so the caller must pass the waypoint's own values, not
    // the group's current position. Every matching event fires.
    for (RadioEvent* e = m_pEvents; e; e = e->m_pNext)
        if (e->m_nTrigger == RADIO_TRIGGER_WAYPT && !e->m_bFired && e->m_pGroup && e->m_pGroup == group
            && e->m_fLongitude == longitude && e->m_fLatitude == latitude)
            FireEvent(e, nullptr);
}

// The arguments pair up as (a, c) and (b, d), longitude before latitude. The fired flag is neither
// tested nor set, so each new patrol area sends the message again.
void CKV2World::OnPatrolArea(float a, float b, float c, float d)
{
    for (RadioEvent* e = m_pEvents; e; e = e->m_pNext) {
        if (e->m_nTrigger != RADIO_TRIGGER_WOLFPACK)
            continue;
        char first[64], second[64], text[160];
        // Each square is copied before the next lookup, so the first text does not depend on how
        // long the grid keeps its result.
        CopyCut(first, sizeof first, GridSquare(a, c));
        CopyCut(second, sizeof second, GridSquare(b, d));
        CMsgLog::FormatSquarePair(text, sizeof text, first, second);
        CRadioMsg* message = AddRadioMessage(e->m_szTitle, e->m_szFile);
        SUnit* player = GetPlayerUnit();
        // The name goes in first, empty if there is no player, so that the squares remain the
        // second parameter.
        message->AddParameter(player ? player->GetName() : "");
        message->AddParameter(text);
    }
}

// At most one event fires per destroyed unit, the first match in list order.
void CKV2World::OnUnitDestroyed(SUnit* unit)
{
    if (!unit)
        return;
    for (RadioEvent* e = m_pEvents; e; e = e->m_pNext) {
        if (e->m_nTrigger != RADIO_TRIGGER_DESTRUCT || e->m_bFired)
            continue;
        const bool byUnit = e->m_pUnit && e->m_pUnit == unit;
        // A group event needs the lost unit to be a member and the whole group to be gone: for a
        // group of three, the first two losses fire nothing.
        const bool byGroup
            = !e->m_pUnit && e->m_pGroup && e->m_pGroup->Contains(unit) && IsGroupDestroyed(e->m_pGroup);
        if (byUnit || byGroup) {
            FireEvent(e, unit->GetName());
            return;
        }
    }
}

// Only the first unfired event for the group fires; a second one for the same group waits for the
// next sighting.
void CKV2World::OnGroupSighted(SUnitGroup* group, float longitude, float latitude)
{
    for (RadioEvent* e = m_pEvents; e; e = e->m_pNext) {
        if (e->m_nTrigger != RADIO_TRIGGER_SIGHTING || e->m_bFired || !e->m_pGroup || e->m_pGroup != group)
            continue;
        char position[64], text[192];
        FormatPosition(longitude, latitude, position, sizeof position);
        std::snprintf(text, sizeof text, "%s (%s)", GridSquare(longitude, latitude), position);
        FireEvent(e, text);
        return;
    }
}

void CKV2World::OnModuleSelected(int32_t module)
{
    RadioEvent* e = m_pTutorialEvent;
    // Only the event at the tutorial's place is considered, so selecting a station ahead of its
    // turn has no effect on later events.
    if (e && !e->m_bFired && e->m_nTrigger == RADIO_TRIGGER_STATION && e->m_nStation == module)
        FireEvent(e, nullptr);
}

void CKV2World::OnKeyCommand(int32_t key)
{
    RadioEvent* e = m_pTutorialEvent;
    if (e && !e->m_bFired && e->m_nTrigger == RADIO_TRIGGER_KEYCMD && e->m_nKeyCode == key)
        FireEvent(e, nullptr);
}

// ---- Reports -------------------------------------------------------------------------

int32_t CKV2World::SendWeatherReport()
{
    const float now = MissionTime();
    // The count lets the first report through, since no earlier time exists to compare with. A
    // refused attempt changes nothing and so does not lengthen the wait.
    if (m_nWeatherReports > 0 && now - m_fLastWeatherReport < WEATHER_REPORT_INTERVAL)
        return RADIO_REPORT_WEATHER_TOO_SOON;
    ++m_nWeatherReports;
    m_fLastWeatherReport = now;
    return RADIO_REPORT_SENT;
}

int32_t CKV2World::SendContactReport()
{
    const float now = MissionTime();
    // The interval is tested before the contacts, so a boat without contacts may still be told it
    // is too soon. Finding no contact does not start a new interval.
    if (m_nContactReports > 0 && now - m_fLastContactReport < CONTACT_REPORT_INTERVAL)
        return RADIO_REPORT_CONTACT_TOO_SOON;
    SUnit* player = GetPlayerUnit();
    SPlot* plot = player ? player->GetPlot() : nullptr;
    const int32_t own = player ? player->GetAlignment() : 0;
    bool reportable = false;
    // One contact of known, different alignment is enough to end the search. Without a player or
    // plot the loop does not run and the report is refused.
    for (SContact* c = plot ? plot->GetFirstContact() : nullptr; c && !reportable; c = c->GetNext()) {
        int32_t alignment = 0;
        c->GetAlignment(&alignment);
        reportable = (c->m_uFlags & CONTACT_FLAG_SIDE_KNOWN) && alignment != own;
    }
    if (!reportable)
        return RADIO_REPORT_NO_CONTACT;
    ++m_nContactReports;
    m_fLastContactReport = now;
    return RADIO_REPORT_SENT;
}

int32_t CKV2World::SendRefuelRequest()
{
    // The request goes to the bases of the boat's side through its unit AI,
    // as a support request of kind 4118 (the AI takes it there, not as a
    // message to the boat). A base answers when one of its resupply groups
    // waits to enter and the boat is within the base's reach: the supply
    // ship enters where it waits and reports the rendezvous (notice 4110),
    // which the stations turn into the resupply unit. Without a unit AI, a
    // side commander, a base or a supply within reach the request is
    // refused.
    SUnit* player = GetPlayerUnit();
    // The cast gives null for a missing player, a missing AI or an AI of another kind, so one test
    // covers all three.
    auto* ai = dynamic_cast<AIUnit*>(player ? player->GetAIObject() : nullptr);
    if (!ai || !ai->RequestBaseSupport(player, AI_MSG_REFUEL_REQUEST, 0))
        return RADIO_REPORT_REFUEL_REFUSED;
    return RADIO_REPORT_SENT;
}

int32_t CKV2World::SendMayday()
{
    SUnit* player = GetPlayerUnit();
    if (!player)
        return RADIO_REPORT_MAYDAY_REFUSED;
    bool allowed = player->GetIntegrity() < MAYDAY_HEALTH;
    // Engines matter only if health alone does not allow the call. Both must be at exactly 0: a
    // boat at 0.5 integrity with one engine left is refused.
    if (!allowed)
        if (auto* propulsion = dynamic_cast<SPropulsion*>(player->GetPropulsion()))
            allowed = propulsion->m_aEngineCondition[0] == 0.0f && propulsion->m_aEngineCondition[1] == 0.0f;
    if (!allowed)
        return RADIO_REPORT_MAYDAY_REFUSED;
    SendToTopHandler(this, WORLD_MSG_MAYDAY, 0);
    return RADIO_REPORT_SENT;
}
