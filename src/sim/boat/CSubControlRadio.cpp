// The boat's radio traffic, the sighting markers the chart shows, day and
// night where the boat is, and resupply alongside a supply ship or in port.
#include "sim/boat/CSubControl.h"

#include "sim/app/CKV2Sim.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CRadioMsg.h"
#include "sim/msglog/CMsgLog.h"

#include "ai/AITacBase.h"
#include "engine/UTokenTable.h"
#include "systems/SCommunication.h"
#include "systems/SPropulsion.h"
#include "world/SDateTime.h"
#include "world/SEnviroMgr.h"
#include "world/SEphemeris.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <cmath>

namespace {

// Speaker number that AddSighting hands to Voice when a new sighting comes in.
constexpr int32_t RADIO_OPERATOR = 40;
constexpr float c_fDayNightInterval = 300.0f;
// With a step of 0.05 this makes 20 steps from empty to full tanks, so about 6000 on the clock
// that Now() gives.
constexpr float c_fFuelStepInterval = 300.0f;
constexpr float c_fTorpedoStepInterval = 1200.0f;
// Twilight: the light lasts this long past sunset and comes this long
// before sunrise.
constexpr double c_dTwilightDays = 20.0 / 1440.0;
// Every fuel step takes on this share of the tanks.
constexpr float c_fFuelStep = 0.05f;

// Indexed by report kind, so the order must follow the REPORT_ values. A token also serves as the
// message text when the string table has none for it.
const char* const c_aReportTokens[CSubControl::SUB_REPORT_KINDS] = { "RADIO_SEND_MSG_WEATHER",
    "RADIO_SEND_MSG_CONTACT", "RADIO_SEND_MSG_REFUEL", "RADIO_SEND_MSG_MAYDAY" };

// Without an environment manager the message is stamped 0:00:00.
void StampTimeOfDay(CRadioMsg* message)
{
    int h = 0, m = 0, s = 0;
    if (g_pEnviroMgr != nullptr)
        g_pEnviroMgr->GetTimeOfDay(h, m, s);
    message->m_nHours = h;
    message->m_nMinutes = m;
    message->m_nSeconds = s;
}

// The world's answer to a report: 0 sent, else why not.
int32_t WorldRule(int32_t kind)
{
    auto* world = dynamic_cast<CKV2World*>(g_pWorld);
    // In a world of another type no rule applies, and the report passes as sent.
    if (world == nullptr)
        return 0;
    switch (kind) {
    case CSubControl::REPORT_WEATHER:
        return world->SendWeatherReport();
    case CSubControl::REPORT_CONTACT:
        return world->SendContactReport();
    case CSubControl::REPORT_REFUEL:
        return world->SendRefuelRequest();
    default:
        return world->SendMayday();
    }
}

void LogReport(int32_t n, int32_t value)
{
    if (g_pMsgLog != nullptr)
        g_pMsgLog->LogReport(n, value);
}

} // namespace

// ---- Radio ---------------------------------------------------------------------------------

void CSubControl::SetReportTimer(int32_t kind, float period)
{
    if (kind < 0 || kind >= SUB_REPORT_KINDS || !std::isfinite(period))
        return;
    // A period of 0 turns the timer off, since UpdateReportTimers skips it; a negative one is
    // stored as 0.
    m_aReportTimers[kind].fPeriod = period > 0.0f ? period : 0.0f;
    // Due at once: the first report goes out at the next timer update, not a full period later.
    m_aReportTimers[kind].fNext = Now();
}

float CSubControl::GetReportPeriod(int32_t kind) const
{
    return kind >= 0 && kind < SUB_REPORT_KINDS ? m_aReportTimers[kind].fPeriod : 0.0f;
}

// Holds at most one waiting report of each kind. A second one of the same kind is turned down with
// false until ProcessRadioQueues has taken the first.
bool CSubControl::QueueRadioReport(int32_t kind)
{
    if (kind < 0 || kind >= SUB_REPORT_KINDS)
        return false;
    for (const CRadioMsg* m = m_pOutgoing; m != nullptr; m = m->m_pNext)
        if (m->m_nKind == kind)
            return false;
    const char* text
        = g_pStringTable != nullptr ? g_pStringTable->GetText(c_aReportTokens[kind], false) : nullptr;
    auto* report = new CRadioMsg(text != nullptr ? text : c_aReportTokens[kind], nullptr);
    report->m_nKind = kind;
    CRadioMsg::Append(m_pOutgoing, report);
    return true;
}

void CSubControl::QueueIncomingRadio(CRadioMsg* message)
{
    CRadioMsg::Append(m_pIncoming, message);
}

// The next turn is counted from now and not from the missed time, so a long gap gives one report
// and no burst. With a period of 600 due at 1000 but reached at 1450, one report is queued and the
// next is due at 2050.
void CSubControl::UpdateReportTimers(float now)
{
    for (int32_t kind = 0; kind < SUB_REPORT_KINDS; ++kind) {
        SReportTimer& timer = m_aReportTimers[kind];
        if (timer.fPeriod > 0.0f && timer.fNext <= now) {
            // The answer is not looked at: if a report of this kind still waits, this turn is
            // passed over and the timer moves on all the same.
            QueueRadioReport(kind);
            timer.fNext = now + timer.fPeriod;
        }
    }
}

void CSubControl::ProcessRadioQueues()
{
    // What the world sent before the boat had its control comes first.
    if (CKV2World* world = CKV2World::Get(); world != nullptr && world->GetRadioTraffic() != nullptr) {
        // The boat's own waiting messages are moved behind the world's. That loop empties
        // m_pIncoming, so the assignment after it loses nothing.
        CRadioMsg* queue = world->TakeRadioTraffic();
        while (CRadioMsg* message = CRadioMsg::PopFront(m_pIncoming))
            CRadioMsg::Append(queue, message);
        m_pIncoming = queue;
    }
    while (CRadioMsg* message = CRadioMsg::PopFront(m_pIncoming)) {
        // Stamped on delivery, so a message that waited in the queue shows the time it was
        // received.
        StampTimeOfDay(message);
        // Unlike a refused report, the message is not deleted here: it goes into the log's list,
        // and its address is passed on in the notice that follows.
        g_radioLog.AddToList(message, false);
        Send(SUB_MSG_RADIO_DELIVERED, reinterpret_cast<intptr_t>(message));
    }
    while (CRadioMsg* report = CRadioMsg::PopFront(m_pOutgoing)) {
        const int32_t answer = WorldRule(report->m_nKind);
        // The refusal carries the world's answer and not the report, because the report is deleted
        // right after and no pointer to it may outlive this step.
        if (answer != 0) {
            Send(SUB_MSG_REPORT_REFUSED, answer);
            delete report;
            continue;
        }
        StampTimeOfDay(report);
        g_radioLog.AddToList(report, true);
        Send(SUB_MSG_REPORT_SENT, reinterpret_cast<intptr_t>(report));
        // Only the first radio set with flag 0x1 gets the send time; the break leaves the others
        // as they were.
        for (SSystem* s = m_pUnit != nullptr ? m_pUnit->m_pRadios : nullptr; s != nullptr; s = s->GetNext()) {
            auto* radio = dynamic_cast<SCommunication*>(s);
            if (radio != nullptr && radio->GetType() == COMM_TYPE_RADIO && (radio->GetFlags() & 0x1) != 0) {
                radio->m_fLastSendTime = Now();
                break;
            }
        }
    }
}

// ---- Sightings -----------------------------------------------------------------------------

void CSubControl::AddSighting(const AIBaseSightingReport* report)
{
    if (report == nullptr || !std::isfinite(report->fLongitude) || !std::isfinite(report->fLatitude))
        return;
    // The group's id is the key of a marker. Reports without a group share id 0 and so move one
    // common marker.
    const int32_t id = report->pGroup != nullptr ? report->pGroup->GetID() : 0;
    // A known group only has its marker moved and its time renewed. The kind stays as first
    // reported, and the radio operator says nothing.
    if (SSightingMarker* marker = FindSighting(id)) {
        marker->dLongitude = report->fLongitude;
        marker->dLatitude = report->fLatitude;
        marker->fTime = Now();
        return;
    }
    Voice(RADIO_OPERATOR, 31);
    auto* marker = new SSightingMarker;
    marker->dLongitude = report->fLongitude;
    marker->dLatitude = report->fLatitude;
    marker->nId = id;
    marker->nKind = report->nClass;
    marker->fTime = Now();
    // Walks the links themselves, so an empty list needs no case of its own. New markers go to the
    // end, which keeps them in the order of first sighting.
    SSightingMarker** tail = &m_pSightings;
    while (*tail != nullptr)
        tail = &(*tail)->pNext;
    *tail = marker;
}

CSubControl::SSightingMarker* CSubControl::FindSighting(int32_t id) const
{
    for (SSightingMarker* m = m_pSightings; m != nullptr; m = m->pNext)
        if (m->nId == id)
            return m;
    return nullptr;
}

void CSubControl::RemoveSighting(int32_t id)
{
    // The loop holds the link that leads to a marker, so the first marker is taken out in the same
    // way as a later one. AddSighting keeps ids unique, so one hit is enough.
    for (SSightingMarker** link = &m_pSightings; *link != nullptr; link = &(*link)->pNext)
        if ((*link)->nId == id) {
            SSightingMarker* gone = *link;
            *link = gone->pNext;
            delete gone;
            // The chart learns which marker went by its id: the marker itself
            // is gone by the time the message is read.
            Send(SUB_MSG_SIGHTING_REMOVED, id);
            return;
        }
}

void CSubControl::FreeRadioAndSightings()
{
    delete m_pIncoming;
    delete m_pOutgoing;
    // Cleared so that a second call finds nothing left to free.
    m_pIncoming = m_pOutgoing = nullptr;
    while (m_pSightings != nullptr) {
        SSightingMarker* next = m_pSightings->pNext;
        delete m_pSightings;
        m_pSightings = next;
    }
}

// ---- Day and night -------------------------------------------------------------------------

bool CSubControl::IsNightAt(double longitude, double latitude, const SDateTime& when)
{
    SDateTime rise = when;
    SDateTime set = when;
    bool neverRises = false;
    bool neverSets = false;
    ComputeSunriseSunset(longitude, latitude, when, rise, set, neverRises, neverSets);
    // The two polar cases come first, as on such days there is no sunrise or sunset to compare
    // with.
    if (neverSets)
        return false;
    if (neverRises)
        return true;
    // Twilight widens the day at both ends. With sunrise at 6:00 and sunset at 18:00 the light
    // lasts from 5:40 to 18:20, so 5:50 is day and 18:30 is night.
    rise.AddDays(-c_dTwilightDays);
    set.AddDays(c_dTwilightDays);
    return !(when > rise && when < set);
}

void CSubControl::SetNight(bool night)
{
    m_bNight = night;
    // From here on CheckDayNight returns at once, so the sky no longer changes this setting.
    m_bNightForced = true;
    Send(SUB_MSG_DAY_NIGHT, night ? 1 : 0);
}

void CSubControl::CheckDayNight(float now)
{
    if (m_bNightForced || now < m_fNextDayNightCheck)
        return;
    // Set before the body is looked up, so a check that cannot be made also waits a full interval
    // before the next try.
    m_fNextDayNightCheck = now + c_fDayNightInterval;
    const SObject* body = m_pUnit != nullptr ? m_pUnit->GetPhysicsObject() : nullptr;
    if (body == nullptr || g_pEnviroMgr == nullptr)
        return;
    const SGeoPosition& where = const_cast<SObject*>(body)->GetGeoPosition(false);
    const bool night = IsNightAt(where.GetLongitude(), where.GetLatitude(), g_pEnviroMgr->m_dateCurrent);
    if (night != m_bNight) {
        m_bNight = night;
        Send(SUB_MSG_DAY_NIGHT, night ? 1 : 0);
    }
}

// ---- Resupply ------------------------------------------------------------------------------

void CSubControl::StartResupply(SUnit* supplier)
{
    // m_nResupplyRounds is read here but not filled in, so it has to be set before this call.
    const float now = Now();
    m_bResupplying = true;
    m_bFuelFull = m_bTorpedoesDone = m_bResupplyComplete = false;
    // All clocks start now, so the first fuel comes after 300 and the first torpedo after 1200.
    m_fLastFuelStep = m_fResupplyStart = m_fLastTorpedoStep = now;
    const float fuel = GetFuelFraction();
    // Remembers the tenth already reached so that only a new one is logged: from 0.42 the steps to
    // 0.47 and 0.52 give tenths 4 and 5, and only the second logs, as 50.
    m_nFuelTenths = static_cast<int32_t>(std::floor(fuel * 10.0f));
    // A supply submarine carries four torpedoes for a boat.
    if (m_nResupplyRounds > 23 && supplier != nullptr
        && (supplier->GetCategory() & UNIT_CAT_MASK) == UNIT_CAT_SUBMARINE)
        m_nResupplyRounds = 4;
}

void CSubControl::UpdateResupply(float now)
{
    if (!m_bResupplying)
        return;
    // One step a call at most, however long the gap was, because the clock restarts from now.
    if (now - m_fLastFuelStep > c_fFuelStepInterval) {
        m_fLastFuelStep = now;
        SPropulsion* propulsion = Propulsion();
        SPropFuelStore* store = propulsion != nullptr ? propulsion->GetFuelStore() : nullptr;
        if (store != nullptr)
            store->Refuel(c_fFuelStep);
        const float ratio = GetFuelFraction();
        // Above 0.99 counts as full, so steps that add up to just under 1.0 still finish the job.
        m_bFuelFull = ratio > 0.99f;
        if (!m_bFuelFull) {
            const int32_t tenths = static_cast<int32_t>(std::floor(ratio * 10.0f));
            if (tenths > m_nFuelTenths) {
                m_nFuelTenths = tenths;
                LogReport(3, tenths * 10);
            }
        } else {
            LogReport(6, -1);
        }
    }
    if (m_nResupplyRounds <= 0) {
        m_bTorpedoesDone = true;
    } else if (now - m_fLastTorpedoStep > c_fTorpedoStepInterval) {
        const bool added = AddResupplyTorpedo();
        // The round is used up whether or not a cell had room for it.
        --m_nResupplyRounds;
        m_fLastTorpedoStep = now;
        if (added && m_nResupplyRounds > 0) {
            LogReport(4, -1);
        } else {
            LogReport(5, -1);
            m_bTorpedoesDone = true;
        }
    }
    // Both halves must be done. This only raises the flag; m_bResupplying stays set.
    m_bResupplyComplete = m_bTorpedoesDone && m_bFuelFull;
}
