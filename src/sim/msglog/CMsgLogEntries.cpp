/*
 * Turns orders, reports, world events and contact reports into log lines by choosing a numbered
 * canned text and passing its arguments to AddCanned. The numbers tie into the argument table of
 * MsgLogTexts.cpp, so different arguments here need a changed row there. For a world event, the
 * unit is first sorted into own, known contact or unknown, which settles the name shown and, for
 * several kinds, whether a line appears. Contact reports try sight, then radar, then sound, and
 * may queue a spoken phrase as well.
 */
#include <cstdio>
#include <strings.h>

#include "engine/PClock.h"
#include "sim/boat/CSubControl.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/msglog/MsgLogTexts.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

namespace {

// The weapon kind of a torpedo launch.
constexpr int32_t WEAPON_KIND_TORPEDO = 32;
// The boat's surface and snorkel marks and its draught until the boat's own
// control gives them.
constexpr float SURFACE_DEPTH = 5.0f;

// Membership of the local command group decides, not identity with the player's unit. A null unit
// or a missing world gives false.
bool IsOwn(SUnit* unit)
{
    SUnitGroup* group = g_pWorld ? g_pWorld->GetLocalCommandGroup() : nullptr;
    return unit && group && group->Contains(unit);
}

// Searches the player's plot, so the result is what the player knows of the unit; null when any
// link on the way is missing.
SContact* PlayerContactOf(SUnit* unit)
{
    SUnit* player = g_pWorld ? g_pWorld->GetPlayerUnit() : nullptr;
    SPlot* plot = player ? player->GetPlot() : nullptr;
    return plot && unit ? plot->FindContactForUnit(unit) : nullptr;
}

} // namespace

void CMsgLog::LogWeaponFired(SUnit* unit, int32_t kind, int32_t number)
{
    if (IsOwn(unit) && kind == WEAPON_KIND_TORPEDO)
        AddCanned(75, number);
}

void CMsgLog::LogWaypoint(float longitude, float latitude)
{
    char position[64];
    FormatPosition(longitude, latitude, position, sizeof position);
    AddCanned(126, position);
}

void CMsgLog::LogSighting(const SLogSighting& sighting)
{
    // SightingKindText adds the kind to 127, so kind 1 reads text 128. Kind 0 would fetch text
    // 127, the sighting format itself, as an argument.
    if (sighting.m_nKind <= 0)
        return;
    char position[64];
    FormatPosition(sighting.m_fLongitude, sighting.m_fLatitude, position, sizeof position);
    AddCanned(127, SightingKindText(sighting.m_nKind), position);
}

void CMsgLog::LogDate()
{
    SDateTime date;
    if (g_pEnviroMgr)
        date = g_pEnviroMgr->m_dateCurrent;
    // Month 3 reads text 103. The fallback to 1 keeps a bad month from reaching text 113, the date
    // format itself.
    int32_t month = date.m_nMonth >= 1 && date.m_nMonth <= 12 ? date.m_nMonth : 1;
    AddCannedIndented(113, CannedText(100 + month), date.m_nDay, date.m_nYear);
}

void CMsgLog::LogRadioMessage()
{
    AddCanned(93);
}

void CMsgLog::LogFirstOfficerReport(bool b)
{
    AddCanned(b ? 99 : 98);
}

void CMsgLog::LogCrewReport()
{
    AddCanned(215);
}

void CMsgLog::LogReport(int32_t n, int32_t value)
{
    // The number goes along even when the text shows none: a format
    // without a conversion leaves it unread.
    AddCanned(223 + n, value);
}

void CMsgLog::LogDiesels(bool on)
{
    AddCanned(on ? 76 : 77);
}

void CMsgLog::LogTelegraph(int32_t k)
{
    // Values 0 to 9 use texts 78 to 87. A 10 would land on text 88, the course order, which needs
    // a number not passed here.
    if (k >= 0 && k <= 9)
        AddCanned(78 + k);
}

void CMsgLog::LogCourseOrder(int32_t value)
{
    AddCanned(88, value);
}

void CMsgLog::LogRudderOrder(int32_t value)
{
    AddCanned(74, value);
}

void CMsgLog::LogDepthOrder(int32_t depth)
{
    float draught = 4.0f, snorkel = 10.5f, periscope = 12.0f;
    if (g_pSubControl && g_pSubControl->m_pUnit) {
        periscope = g_pSubControl->m_pUnit->GetPeriscopeDepth();
        snorkel = g_pSubControl->m_pUnit->GetSnorkelDepth();
        draught = g_pSubControl->m_fAwashDepth;
    }
    // The snorkel band is tested before the periscope limit because it can lie within it. With the
    // fallback values, an order of 9 gives 4.5 and text 91, 15 gives 10.5 and text 89, 16 gives
    // 11.5 and text 90, and 20 gives 15.5 and text 89 again.
    const float d = float(depth) - draught - 0.5f;
    if (d <= SURFACE_DEPTH)
        AddCanned(91);
    else if (snorkel - 0.5f <= d && d <= snorkel + 0.5f)
        AddCanned(89, depth);
    else if (d <= periscope)
        AddCanned(90);
    else
        AddCanned(89, depth);
}

void CMsgLog::LogSystemState(int32_t s, bool damaged)
{
    AddCanned(134, SubSystemName(s), CannedText(damaged ? 167 : 169));
}

void CMsgLog::FormatSquarePair(char* buffer, size_t size, const char* a, const char* b)
{
    // The null tests come first because strcasecmp needs two real strings.
    if (a && b && strcasecmp(a, b) != 0)
        FormatCanned(buffer, size, 95, a, b);
    else
        FormatCanned(buffer, size, 94, a ? a : "");
}

void CMsgLog::LogWorldEvent(const SLogWorldEvent& event)
{
    SUnit* unit = event.m_pUnit;
    const bool own = IsOwn(unit);
    SContact* contact = own ? nullptr : PlayerContactOf(unit);
    // Own units go by name, plotted contacts by what is known of them, others by text 0 in angle
    // brackets. Without a unit this stays empty.
    char subject[160] = "";
    if (unit) {
        if (own)
            std::snprintf(subject, sizeof subject, "%s", unit->GetName());
        else if (contact)
            ContactDescription(contact, subject, sizeof subject);
        else
            std::snprintf(subject, sizeof subject, "<%s>", CannedText(0));
    }
    // A contact held by radar or sound alone is not seen, so the kinds that test this log nothing
    // for it.
    const bool seen = own || (contact && contact->IsVisualContact());

    switch (event.m_nKind) {
    case 2:
    case 3:
    case 4:
    case 5: {
        if (!seen)
            break;
        // Kind 2 carries the code in the second data slot, kinds 3 to 5 in the first. Codes
        // outside the three groups, such as 8, log nothing.
        int32_t w = event.m_nKind == 2 ? event.m_aData[1] : event.m_aData[0];
        if (w == 6 || w == 7)
            AddCanned(120, subject);
        else if (w >= 11 && w <= 13)
            AddCanned(122, subject);
        else if (w == 9 || w == 10)
            AddCanned(123, subject);
        break;
    }
    case 6:
        // Logged only while the TARGET_DATA switch is off, and not for ordnance.
        if (unit && (unit->GetType() & UNIT_CAT_MASK) != UNIT_CAT_ORDNANCE && seen
            && !g_realism.IsSet(CRealismSettings::TARGET_DATA))
            AddCanned(124, subject);
        break;
    case 10:
        if (own)
            AddCanned(117, subject);
        break;
    case 13:
        if (seen)
            AddCanned(118, subject);
        break;
    case 14:
        // One own party is enough. The empty string stands in for a missing other party because %s
        // needs a valid pointer.
        if (own || IsOwn(event.m_pOther))
            AddCanned(116, subject, event.m_pOther ? event.m_pOther->GetName() : "");
        break;
    case 15: {
        SBase* base = g_pWorld ? g_pWorld->FindBaseById(uint32_t(event.m_aData[0])) : nullptr;
        AddCanned(116, subject, base ? base->GetName() : "");
        break;
    }
    case 17:
        if (own)
            AddCanned(119, subject);
        break;
    case 21:
        if (unit && (unit->GetControlFlags() & 0x1))
            AddCanned(125, subject);
        break;
    default:
        break;
    }
}

void CMsgLog::LogContactReport(SContact* contact, int32_t message)
{
    if (!contact || (message != 1002003 && message != 1002008))
        return;
    const int32_t b = ContactBearing(contact, true);
    SUnit* unit = contact->GetUnit();
    const uint32_t type = unit ? unit->GetType() : 0;
    const uint32_t category = type & UNIT_CAT_MASK;
    int32_t phrase = -1;
    if (contact->IsVisualContact()) {
        char description[160];
        ContactDescription(contact, description, sizeof description);
        AddCanned(61, description, b);
        float r = float(GetRandom()) / 32767.0f;
        // Draws from 24576 up give phrase 0 whatever the category. Below that, a category not
        // listed leaves phrase at -1 and nothing is spoken.
        if (r > 0.75f)
            phrase = 0;
        else if (category == UNIT_CAT_AIRCRAFT)
            phrase = 10;
        else if (category == UNIT_CAT_SUBMARINE)
            phrase = 8;
        else if (type == UNIT_TYPE_TORPEDO)
            phrase = 9;
        else if (category == UNIT_CAT_SHIP)
            phrase = 7;
    } else if (contact->HasRecentRadar22Report() || contact->HasRecentRadar23Report()) {
        if (category == UNIT_CAT_AIRCRAFT) {
            AddCanned(67, b);
            phrase = 1;
        } else {
            AddCanned(66, b);
            phrase = 2;
        }
    } else if (contact->m_uFlags & 0x200) {
        // Without a sound control the class-level lookup works from the unit's description, so the
        // text is still logged though no voice is queued.
        int32_t screw = g_pSoundCtl ? g_pSoundCtl->GetScrewSound(unit)
                                    : CSoundCtl::GetScrewSound(GetGameSoundWorld()->DescribeUnit(unit));
        switch (screw) {
        case SOUND_ID_SONAR_ELECTRIC:
        case SOUND_ID_SONAR_DIESEL:
            AddCanned(64, b);
            phrase = 6;
            break;
        case SOUND_ID_SONAR_MERCH:
            AddCanned(62, b);
            phrase = 3;
            break;
        case SOUND_ID_SONAR_WAR:
            AddCanned(63, b);
            phrase = 4;
            break;
        default:
            AddCanned(65, b);
            phrase = 5;
            break;
        }
    } else if (contact->m_uFlags & 0x400) {
        AddCanned(68, b);
        phrase = 14;
    }
    if (phrase >= 0 && g_pSoundCtl)
        g_pSoundCtl->QueueVoice(SOUND_ID_VOICE_SECOND, phrase);
}
