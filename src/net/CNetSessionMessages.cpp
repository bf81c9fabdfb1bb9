// The game messages of a mission: what HandleEvent sends for each engine
// event, and the reader of each message id. Every reader checks its whole
// message (length, units, finite values, the sender's right to send it)
// before it changes anything; a refused message leaves one log line.

#include "net/CNetSession.h"
#include "net/NetShipEffects.h"

#include "charts/CMapNoteRecord.h"
#include "engine/PLog.h"
#include "systems/SCompartment.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitChains.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// ReadWeaponAim compares against this exact value: an elevation or train angle that arrives equal
// to it leaves that axis of the weapon as it is.
constexpr float c_fTwoPi = 6.2831853f;
// The refusal of a message about a unit from a machine that does not
// simulate it.
const char* const c_szNotDriver = "not the unit's driver";

bool Finite(double v)
{
    return std::isfinite(v);
}

// The parameter is a reference to an array of exactly three floats, so a plain pointer or an array
// of another length does not compile. It also checks triples that are not positions, such as the
// strength and the two errors of a radio message.
bool FiniteVector(const float (&v)[3])
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The limits are inclusive, and a NaN or an infinity fails before any range is compared. Longitude
// may reach 360 either way, so 270 passes here, while ReadMapNote has its own tighter limit of
// 180.
bool ValidPosition(double lat, double lon, double height)
{
    return Finite(lat) && Finite(lon) && Finite(height) && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 360.0
        && height >= -1000.0 && height <= 20000.0;
}

// The compression levels the sim offers: 0 (paused) and the powers of two
// up to 1024.
bool ValidCompression(uint32_t level)
{
    // A power of two has a single bit set, so level & (level - 1) leaves zero: 8 & 7 is 0 and
    // passes, 6 & 5 is 4 and fails. Zero needs its own test because level - 1 would wrap around. A
    // negative level that was cast to unsigned, such as -1, lies far above 1024 and fails.
    return level == 0 || (level <= 1024 && (level & (level - 1)) == 0);
}

// Decides in ReadDestroyed whether a destroyed message must carry flood rates and whether the unit
// leaves a wreck with fires, leaks and a new owner.
bool IsVessel(const SUnit* unit)
{
    return unit->GetCategory() == UNIT_CAT_SHIP || unit->GetCategory() == UNIT_CAT_SUBMARINE;
}

// Carries a float through an integer field without changing a bit, so 1.0f travels as 0x3F800000.
// The copy goes through memcpy because reading a float through an integer pointer is undefined
// behaviour in C++.
uint32_t Bits(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
}

// The reverse of Bits. Every pattern is accepted, also those of NaN and infinity, so a reader has
// to test the result for finiteness after the conversion and not before.
float FromBits(uint32_t u)
{
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

// Walks the chain on each call. The count ties both ends of a destroyed message together:
// SendDestroyed writes one leak per compartment and ReadDestroyed demands the same number for its
// own copy of the unit.
int CompartmentCount(const SUnit* unit)
{
    int n = 0;
    ForEachInChain<SCompartment>(unit->GetFirstCompartment(), [&n](SCompartment*) { ++n; });
    return n;
}

} // namespace

// Ids travel unsigned but the world looks them up signed. Anything above INT32_MAX would turn
// negative in the cast, so it counts as unknown: an id of -1 arrives as 4294967295 and gives null.
// Null also comes back while there is no world, and callers have to test for it.
SUnit* CNetSession::FindUnit(uint32_t id) const
{
    SWorld* world = GetWorld();
    if (world == nullptr || id > static_cast<uint32_t>(INT32_MAX))
        return nullptr;
    return world->FindUnit(static_cast<int32_t>(id));
}

SUnit* CNetSession::GetOwnUnit() const
{
    SWorld* world = GetWorld();
    return world != nullptr ? world->GetPlayerUnit() : nullptr;
}

// Answers false when there is no world, no own boat or no physics body, so a player without a boat
// still gets the chat lines and map notes of the side.
bool CNetSession::IsOwnBoatSubmerged() const
{
    SUnit* own = GetOwnUnit();
    SObject* body = own != nullptr ? own->GetPhysicsObject() : nullptr;
    return body != nullptr && body->IsSubmerged();
}

// On the host only its own id passes, so a member's host-only message is refused there. On a
// member the answer comes from the host flag in the sender's transport context, and a sender
// without a context is not the host.
bool CNetSession::IsFromHost(DPNID sender)
{
    if (m_bIsHost)
        return sender == GetLocalPlayerId();
    CNetPlayerContext* context = GetPlayerContext(sender);
    if (context == nullptr)
        return false;
    const bool host = (context->m_dwFlags & DPNPLAYER_HOST) != 0;
    // The context obtained from GetPlayerContext has to be released on this path. The flag is
    // copied out first because the context must not be touched after its release.
    context->Release();
    return host;
}

// The gate most readers pass before they apply anything. It relies on the remote flag being
// current: once TakeOver has made a wreck local on the host, its former player can no longer
// report on it.
bool CNetSession::MayDriveUnit(const SUnit* unit, DPNID sender)
{
    // A unit this machine simulates is this machine's to speak for.
    if (!unit->IsRemote())
        return false;
    // A player's boat is its player's while the player plays; the host has
    // every other unit, the wrecks that passed to it and the boats of those
    // who left.
    const DPNID owner = GetUnitOwner(unit->GetName());
    // Owner 0 means that no player has the unit. An owner who is no longer in m_Players counts the
    // same, and the question falls through to the host: a boat of player 5 obeys player 5 while
    // that id is listed and the host afterwards.
    if (owner != 0 && m_Players.count(owner) != 0)
        return owner == sender;
    return IsFromHost(sender);
}

// Goes by the boats assigned to the sender, not by anything the message claims. A sender without
// an assigned boat speaks for no side.
bool CNetSession::MaySpeakForSide(uint32_t side, DPNID sender) const
{
    for (const auto& entry : m_UnitAssignments)
        if (entry.second.m_dpnidOwner == sender && static_cast<uint32_t>(entry.second.m_nPlayerSide) == side)
            return true;
    return false;
}

void CNetSession::RemovePlayerOfUnit(const SUnit* unit, DPNID sender)
{
    if (IsUnitAssigned(unit->GetName()))
        RemovePlayer(sender);
}

// ---- sending

bool CNetSession::SendEvent(FieldStream& message, int priority)
{
    // Guaranteed, not synchronous and without loopback. As the message does not come back to this
    // machine, each case of HandleEvent that needs a local effect has to apply it itself.
    return Send(message, 0, true, false, false, 0, priority);
}

void CNetSession::SendChat(const char* text, bool all, int32_t team)
{
    (void)team;
    // The side field steers delivery: 0 is for everybody, any other value is checked by ReadChat
    // against the sender's boats and then against the reader's own side. The side written is
    // m_nLocalSide, whatever team the caller passes.
    m_Message.Reset();
    m_Message.WriteU32(NETMSG_CHAT);
    m_Message.WriteU32(all ? 0u : static_cast<uint32_t>(m_nLocalSide));
    // A null text goes out as an empty line. A longer text is cut to the length the reader
    // accepts, so 300 characters leave as 255.
    std::string line = text != nullptr ? text : "";
    if (line.size() > NET_TEXT_MAX)
        line.resize(NET_TEXT_MAX);
    m_Message.WriteText(line.c_str());
    // Unlike SendEvent this asks for loopback, and so nothing is added to the log here for the
    // player's own line.
    if (!Send(m_Message, 0, true, false, true, 0, 2))
        LogPrintf("Network: a chat line could not be sent\n");
}

// Turns an engine event into a network message. The shared m_Message is reset and given the event
// id first, so each case only appends its fields, in exactly the order and widths its reader takes
// them. Depending on the event, datum is a pointer to a record or, for the compression events, the
// level itself. The result is that of the send; false also covers events that are missing a record
// or unit and ids without a case.
bool CNetSession::HandleEvent(void* sender, SUnit* unit, int32_t eventId, intptr_t datum)
{
    FieldStream& m = m_Message;
    m.Reset();
    m.WriteU32(static_cast<uint32_t>(eventId));
    auto* from = static_cast<SUnit*>(sender);
    switch (static_cast<uint32_t>(eventId)) {
    case NETMSG_COLLISION: {
        const auto* r = reinterpret_cast<const SUnitCollisionRecord*>(datum);
        if (r == nullptr || from == nullptr || unit == nullptr)
            return false;
        m.WriteU32(static_cast<uint32_t>(from->GetID()));
        m.WriteU32(static_cast<uint32_t>(unit->GetID()));
        m.WriteU32(r->pUnit != nullptr ? static_cast<uint32_t>(r->pUnit->GetID()) : 0u);
        m.WriteU32(Bits(r->vPosition.x));
        m.WriteU32(Bits(r->vPosition.y));
        m.WriteU32(Bits(r->vPosition.z));
        m.WriteU16(r->uDamage);
        return SendEvent(m, 2);
    }
    case NETMSG_STRUCTURE_COLLISION: {
        const auto* r = reinterpret_cast<const SStructureCollisionRecord*>(datum);
        if (r == nullptr || unit == nullptr)
            return false;
        m.WriteU32(static_cast<uint32_t>(unit->GetID()));
        m.WriteU32(static_cast<uint32_t>(r->nBaseId));
        // Narrowed to 16 bits on the wire and widened again through int16_t in
        // ReadStructureCollision, so -1 travels as 65535 and comes back as -1. A dock number
        // outside the 16-bit range would not survive.
        m.WriteU16(static_cast<uint16_t>(r->nDock));
        m.WriteU16(r->uDamage);
        m.WriteU32(Bits(r->vPosition.x));
        m.WriteU32(Bits(r->vPosition.y));
        m.WriteU32(Bits(r->vPosition.z));
        return SendEvent(m, 2);
    }
    case NETMSG_DAMAGE_REPORT:
    case NETMSG_DAMAGE_NOTICE: {
        const auto* r = reinterpret_cast<const SDamageReport*>(datum);
        if (r == nullptr || from == nullptr || unit == nullptr)
            return false;
        // Only the machine that simulates the source reports its damage. The others would refuse
        // the message in MayDriveUnit anyway, and a second report would count the same damage
        // twice.
        if (from->IsRemote())
            return false;
        // Applied here by hand, as SendEvent does not loop back.
        unit->HandleEvent(sender, static_cast<uint32_t>(eventId), datum);
        m.WriteU32(static_cast<uint32_t>(from->GetID()));
        m.WriteU32(static_cast<uint32_t>(unit->GetID()));
        m.WriteF32(r->vPosition.x);
        m.WriteF32(r->vPosition.y);
        m.WriteF32(r->vPosition.z);
        m.WriteU32(static_cast<uint32_t>(r->nAmmoType));
        // The damage goes as raw bits while the position goes through WriteF32. ReadDamageReport
        // mirrors this with ReadU32 and FromBits, so both places have to change together.
        m.WriteU32(Bits(r->fDamage));
        m.WriteU16(r->uDamage);
        m.WriteU16(r->uPenetration);
        m.WriteU32(static_cast<uint32_t>(r->nAmmoKey));
        return SendEvent(m, 2);
    }
    case NETMSG_DETONATION: {
        const auto* r = reinterpret_cast<const SDetonationRecord*>(datum);
        if (r == nullptr || unit == nullptr)
            return false;
        m.WriteU32(static_cast<uint32_t>(unit->GetID()));
        m.WriteF64(r->dLatitude);
        m.WriteF64(r->dLongitude);
        m.WriteF64(r->dHeight);
        m.WriteU32(static_cast<uint32_t>(r->nAmmoType));
        m.WriteU32(static_cast<uint32_t>(r->nPacked));
        return SendEvent(m, 2);
    }
    case NETMSG_HIT: {
        const auto* r = reinterpret_cast<const SHitRecord*>(datum);
        if (r == nullptr || unit == nullptr)
            return false;
        m.WriteU32(static_cast<uint32_t>(unit->GetID()));
        m.WriteU32(static_cast<uint32_t>(r->nBaseId));
        m.WriteU16(static_cast<uint16_t>(r->nBuilding));
        m.WriteU32(static_cast<uint32_t>(r->nAmmoType));
        m.WriteU32(static_cast<uint32_t>(r->nPacked));
        m.WriteF64(r->dLatitude);
        m.WriteF64(r->dLongitude);
        m.WriteF64(r->dHeight);
        return SendEvent(m, 2);
    }
    case NETMSG_STARSHELL: {
        const auto* r = reinterpret_cast<const SStarshellRecord*>(datum);
        if (r == nullptr || unit == nullptr)
            return false;
        m.WriteU32(static_cast<uint32_t>(unit->GetID()));
        m.WriteF64(r->dLatitude);
        m.WriteF64(r->dLongitude);
        m.WriteF64(r->dHeight);
        m.WriteU32(r->uWord);
        return SendEvent(m, 2);
    }
    case NETMSG_DESTROYED: {
        if (unit == nullptr)
            return false;
        // When ordnance is named as the sender of another unit's end, the event goes to the
        // ordnance alone. Nothing is sent, and the result is false although the event was handled.
        if (from != nullptr && from != unit && from->GetCategory() == UNIT_CAT_ORDNANCE) {
            from->HandleEvent(sender, NETMSG_DESTROYED, datum);
            return false;
        }
        // The destroyed unit hears of its end here first, as with the sunk events.
        unit->HandleEvent(sender, NETMSG_DESTROYED, datum);
        // Without a sender the unit is named as its own destroyer, because ReadDestroyed refuses a
        // message whose first unit it cannot find.
        return SendDestroyed(from != nullptr ? from : unit, unit);
    }
    case NETMSG_GROUND_CONTACT: {
        if (unit == nullptr || unit->GetPhysicsObject() == nullptr)
            return false;
        m.WriteU32(static_cast<uint32_t>(unit->GetID()));
        // Only the magnitude is sent. The receiver keeps the direction of its own copy's velocity
        // and scales it to this speed while it handles the contact.
        m.WriteF32(unit->GetPhysicsObject()->GetGroundSpeed());
        return SendEvent(m, 2);
    }
    case NETMSG_SUNK:
    case NETMSG_CRUSHED: {
        if (unit == nullptr)
            return false;
        // The crushed event's poster hands it to the unit itself.
        if (static_cast<uint32_t>(eventId) == NETMSG_SUNK)
            unit->HandleEvent(sender, NETMSG_SUNK, datum);
        m.WriteU32(static_cast<uint32_t>(unit->GetID()));
        const bool sent = SendEvent(m, 2);
        // Losing the own boat takes the local player out of the session. This comes after the
        // send, so the message leaves while the player is still registered, and the result is
        // saved beforehand.
        if (unit == GetOwnUnit())
            RemovePlayer(GetLocalPlayerId());
        return sent;
    }
    case NETMSG_WEAPON_LAUNCHED:
        return SendWeaponLaunched(unit, datum);
    case NETMSG_RADIO_MESSAGE: {
        const auto* r = reinterpret_cast<const SRadioContactReport*>(datum);
        if (r == nullptr || from == nullptr || unit == nullptr)
            return false;
        m.WriteU32(static_cast<uint32_t>(from->GetID()));
        m.WriteU32(static_cast<uint32_t>(unit->GetID()));
        m.WriteU32(r->pUnit != nullptr ? static_cast<uint32_t>(r->pUnit->GetID()) : 0u);
        m.WriteU32(r->uFlags);
        m.WriteU32(Bits(r->fStrength));
        m.WriteU32(Bits(r->fRangeError));
        m.WriteU32(Bits(r->fBearingError));
        m.WriteF64(r->dLatitude);
        m.WriteF64(r->dLongitude);
        m.WriteF64(r->dHeight);
        return SendEvent(m, 2);
    }
    case NETMSG_COMPRESSION_REQUEST: {
        const auto level = static_cast<int32_t>(datum);
        // A level is sent once: asking for 8 twice in a row sends one message. A compression set
        // resets the memory to -1, after which 8 can be asked for again.
        if (level == m_nLastSentCompression || unit == nullptr)
            return false;
        m_nLastSentCompression = level;
        m.WriteU32(static_cast<uint32_t>(unit->GetID()));
        m.WriteU32(static_cast<uint32_t>(level));
        const bool sent = SendEvent(m, 2);
        // The host's own request does not come back through the network, so it enters the vote
        // here. Requests of the members enter it in ReadCompressionRequest.
        if (m_bIsHost)
            VoteCompression(unit, level);
        return sent;
    }
    case NETMSG_COMPRESSION_SET: {
        const auto level = static_cast<int32_t>(datum);
        // The new level is applied here first, then the requests that led to it are dropped, and
        // the last sent level is forgotten so that the next request goes out even at an unchanged
        // level. Receivers take this message from the host only.
        SendTopMessage(NETMSG_COMPRESSION_SET, level);
        ClearCompressionRequests();
        m_nLastSentCompression = -1;
        m.WriteU32(static_cast<uint32_t>(level));
        return SendEvent(m, 2);
    }
    case NETMSG_MAP_NOTE: {
        const auto* bytes = reinterpret_cast<const uint8_t*>(datum);
        SMapNoteRecord note;
        // The record is parsed just to get at its fields for the wire and to reject one that does
        // not parse. The local screens get the original bytes, while the others get the local side
        // in place of the record's sender.
        if (bytes == nullptr || !ReadMapNoteRecord(bytes, MAP_NOTE_RECORD_SIZE, &note))
            return false;
        SendTopMessage(NETMSG_MAP_NOTE, datum);
        m.WriteF64(note.latitude);
        m.WriteF64(note.longitude);
        m.WriteU32(static_cast<uint32_t>(m_nLocalSide));
        m.WriteText(note.text);
        return SendEvent(m, 2);
    }
    default:
        return false;
    }
}

// Expects m_Message to hold the event id already, as HandleEvent leaves it. A unit without a body,
// a render object or compartments is not reported, and then the steps after the send are skipped
// too. The leaks follow the three fire flags in chain order without a count, so the receiver
// relies on its copy of the unit having the same compartments.
bool CNetSession::SendDestroyed(SUnit* sender, SUnit* unit)
{
    const int compartments = CompartmentCount(unit);
    SObject* body = unit->GetPhysicsObject();
    if (body == nullptr || body->GetRenderObject() == nullptr || compartments == 0)
        return false;
    FieldStream& m = m_Message;
    m.WriteU32(static_cast<uint32_t>(sender->GetID()));
    m.WriteU32(static_cast<uint32_t>(unit->GetID()));
    // The fire points of the wreck burn as the scene shows them; a unit
    // without a ship model sends them out.
    uint8_t fires[SHIP_SECTIONS] = { 0, 0, 0 };
    if (const RShipObject* ship = NetShipModel(body))
        NetReadFires(ship, fires);
    for (uint8_t fire : fires)
        m.WriteU8(fire);
    ForEachInChain<SCompartment>(
        unit->GetFirstCompartment(), [&m](SCompartment* c) { m.WriteF32(c->GetLeak()); });
    const bool sent = SendEvent(m, 2);
    // A member gives its wreck away: it turns remote here, and the host takes it over when it
    // reads the message. On the host the wreck stays local.
    if (!m_bIsHost && !unit->IsRemote())
        unit->SetControlFlags(UNIT_CTRL_REMOTE);
    if (unit == GetOwnUnit())
        RemovePlayer(GetLocalPlayerId());
    return sent;
}

// Writes one layout for every ammunition type, up to and including the second word; types 6 and 7
// add a heading and a course behind it. ReadWeaponLaunched makes the same choice from the type
// field, so the two tests have to stay equal.
bool CNetSession::SendWeaponLaunched(SUnit* unit, intptr_t datum)
{
    const auto* r = reinterpret_cast<const SLaunchRecord*>(datum);
    if (unit == nullptr || r == nullptr || r->pWeapon == nullptr)
        return false;
    FieldStream& m = m_Message;
    const auto type = static_cast<uint32_t>(r->nAmmoType);
    const bool torpedo = type == 6 || type == 7;
    m.WriteU32(static_cast<uint32_t>(unit->GetID()));
    m.WriteU32(r->pWeapon->GetNumber());
    m.WriteU32(type);
    m.WriteF64(r->dLatitude);
    m.WriteF64(r->dLongitude);
    m.WriteF64(r->dHeight);
    for (float v : r->aValues)
        m.WriteF32(v);
    m.WriteU8(r->uTube);
    m.WriteU32(static_cast<uint32_t>(r->nAmmoKey));
    m.WriteU32(r->aWords[0]);
    if (torpedo) {
        float heading = 0.0f;
        float course = 0.0f;
        SProjectile* launched = r->pWeapon->GetLastProjectile();
        // If the weapon has no last projectile, or its body is not an SObject, heading and course
        // go out as 0. The two fields are still written, since the receiver expects them for these
        // types.
        SObject* body = launched != nullptr ? dynamic_cast<SObject*>(launched->GetBody()) : nullptr;
        if (body != nullptr) {
            heading = body->GetHeading(false);
            course = body->m_fHeldHeading;
        }
        m.WriteU32(r->aWords[1]);
        m.WriteF32(heading);
        m.WriteF32(course);
    } else {
        m.WriteU32(r->aWords[1]);
    }
    // Types 6 to 10 get priority 2 like the other events, the rest get 0: a launch of type 7 goes
    // with 2, one of type 3 with 0.
    const bool sent = SendEvent(m, type >= 6 && type <= 10 ? 2 : 0);
    // The launching unit hears of the event here because the send has no loopback. This happens
    // whether or not the send succeeded.
    unit->HandleEvent(unit, NETMSG_WEAPON_LAUNCHED, datum);
    return sent;
}

// ---- receiving

bool CNetSession::DispatchGameMessage(FieldStream& in, DPNID sender)
{
    uint32_t id = 0;
    if (!in.ReadU32(&id))
        return false;
    switch (id) {
    case NETMSG_COLLISION:
        return ReadCollision(in, sender);
    case NETMSG_STRUCTURE_COLLISION:
        return ReadStructureCollision(in, sender);
    case NETMSG_DAMAGE_REPORT:
    case NETMSG_DAMAGE_NOTICE:
        return ReadDamageReport(in, sender, id);
    case NETMSG_DETONATION:
        return ReadDetonation(in, sender);
    case NETMSG_HIT:
        return ReadHit(in, sender);
    case NETMSG_STARSHELL:
        return ReadStarshell(in, sender);
    case NETMSG_DESTROYED:
        return ReadDestroyed(in, sender);
    case NETMSG_GROUND_CONTACT:
        return ReadGroundContact(in, sender);
    case NETMSG_SUNK:
    case NETMSG_CRUSHED:
        return ReadSunk(in, sender, id);
    case NETMSG_WEAPON_LAUNCHED:
        return ReadWeaponLaunched(in, sender);
    case NETMSG_RADIO_MESSAGE:
        return ReadRadioMessage(in, sender);
    case NETMSG_WEAPON_AIM:
        return ReadWeaponAim(in, sender);
    case NETMSG_UNIT_STATE:
        return ReadUnitState(in, sender);
    case NETMSG_FULL_STATE:
        return ReadFullState(in, sender);
    case NETMSG_COMPRESSION_REQUEST:
        return ReadCompressionRequest(in, sender);
    case NETMSG_COMPRESSION_SET:
        return ReadCompressionSet(in, sender);
    case NETMSG_RESULTS:
    case NETMSG_NEXT_MISSION:
    case NETMSG_HOST_EXIT:
        return ReadNotice(in, sender, id);
    case NETMSG_MAP_NOTE:
        return ReadMapNote(in, sender);
    case NETMSG_LAYER_DEPTH:
        return ReadLayerDepth(in, sender);
    case NETMSG_WORLD_TIME:
        return ReadWorldTime(in, sender);
    case NETMSG_CHAT:
        return ReadChat(in, sender);
    default:
        // Not a game message: nobody else is to hear it either.
        m_bRelayable = false;
        return false;
    }
}

bool CNetSession::ReadCollision(FieldStream& in, DPNID sender)
{
    uint32_t a = 0, b = 0, c = 0, x = 0, y = 0, z = 0;
    uint16_t damage = 0;
    // The comma operator evaluates from left to right, so the fields are taken in the order they
    // were written. The single reads are not tested; the one IsExhausted check after them covers
    // them all, which is why the variables start at zero.
    in.ReadU32(&a), in.ReadU32(&b), in.ReadU32(&c), in.ReadU32(&x), in.ReadU32(&y), in.ReadU32(&z);
    in.ReadU16(&damage);
    // Refuse logs the reason and bars the message from being relayed; the comma then makes false
    // the result. The readers below use the same form.
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_COLLISION, "short"), false;
    SUnitCollisionRecord r;
    r.vPosition = RVector3(FromBits(x), FromBits(y), FromBits(z));
    r.uDamage = damage;
    const float v[3] = { r.vPosition.x, r.vPosition.y, r.vPosition.z };
    if (!FiniteVector(v))
        return Refuse(sender, NETMSG_COLLISION, "not finite"), false;
    SUnit* from = FindUnit(a);
    SUnit* to = FindUnit(b);
    r.pUnit = FindUnit(c);
    if (from == nullptr || to == nullptr || r.pUnit == nullptr)
        return Refuse(sender, NETMSG_COLLISION, "unknown unit"), false;
    // The machine that simulates the colliding unit reports its collisions.
    if (!MayDriveUnit(from, sender))
        return Refuse(sender, NETMSG_COLLISION, c_szNotDriver), false;
    // The handler gets a pointer to a local record that ends with this function, so it may use the
    // record only during the call.
    to->HandleEvent(from, NETMSG_COLLISION, reinterpret_cast<intptr_t>(&r));
    return true;
}

bool CNetSession::ReadStructureCollision(FieldStream& in, DPNID sender)
{
    uint32_t id = 0, base = 0, x = 0, y = 0, z = 0;
    uint16_t dock = 0, damage = 0;
    in.ReadU32(&id), in.ReadU32(&base), in.ReadU16(&dock), in.ReadU16(&damage);
    in.ReadU32(&x), in.ReadU32(&y), in.ReadU32(&z);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_STRUCTURE_COLLISION, "short"), false;
    SStructureCollisionRecord r;
    r.nBaseId = static_cast<int32_t>(base);
    r.nDock = static_cast<int16_t>(dock);
    r.uDamage = damage;
    r.vPosition = RVector3(FromBits(x), FromBits(y), FromBits(z));
    const float v[3] = { r.vPosition.x, r.vPosition.y, r.vPosition.z };
    if (!FiniteVector(v))
        return Refuse(sender, NETMSG_STRUCTURE_COLLISION, "not finite"), false;
    SUnit* unit = FindUnit(id);
    if (unit == nullptr)
        return Refuse(sender, NETMSG_STRUCTURE_COLLISION, "unknown unit"), false;
    if (!MayDriveUnit(unit, sender))
        return Refuse(sender, NETMSG_STRUCTURE_COLLISION, c_szNotDriver), false;
    // The message names a single unit, which is therefore both sender and receiver of the event.
    unit->HandleEvent(unit, NETMSG_STRUCTURE_COLLISION, reinterpret_cast<intptr_t>(&r));
    return true;
}

// Reads both damage ids, which share one layout. The id is kept to name the message in a refusal,
// to choose the handler and to pass the event on unchanged.
bool CNetSession::ReadDamageReport(FieldStream& in, DPNID sender, uint32_t id)
{
    uint32_t source = 0, target = 0, type = 0, damage = 0, key = 0;
    float v[3] = { 0, 0, 0 };
    uint16_t points = 0, penetration = 0;
    in.ReadU32(&source), in.ReadU32(&target);
    in.ReadF32(&v[0]), in.ReadF32(&v[1]), in.ReadF32(&v[2]);
    in.ReadU32(&type), in.ReadU32(&damage), in.ReadU16(&points), in.ReadU16(&penetration), in.ReadU32(&key);
    if (in.IsExhausted())
        return Refuse(sender, id, "short"), false;
    if (!FiniteVector(v) || !std::isfinite(FromBits(damage)))
        return Refuse(sender, id, "not finite"), false;
    SUnit* from = FindUnit(source);
    SUnit* to = FindUnit(target);
    if (from == nullptr || to == nullptr)
        return Refuse(sender, id, "unknown unit"), false;
    // Damage is reported by the machine that simulates its source.
    if (!MayDriveUnit(from, sender))
        return Refuse(sender, id, c_szNotDriver), false;
    SDamageReport r;
    r.pSource = from;
    r.nAmmoType = static_cast<int32_t>(type);
    r.vPosition = RVector3(v[0], v[1], v[2]);
    r.fDamage = FromBits(damage);
    r.uDamage = points;
    r.uPenetration = penetration;
    r.nAmmoKey = static_cast<int32_t>(key);
    // A report is handled by the second unit of the message, a notice by the first one, the
    // source.
    SUnit* handler = id == NETMSG_DAMAGE_REPORT ? to : from;
    handler->HandleEvent(from, id, reinterpret_cast<intptr_t>(&r));
    return true;
}

bool CNetSession::ReadDetonation(FieldStream& in, DPNID sender)
{
    uint32_t id = 0, first = 0, last = 0;
    double lat = 0, lon = 0, h = 0;
    in.ReadU32(&id), in.ReadF64(&lat), in.ReadF64(&lon), in.ReadF64(&h), in.ReadU32(&first),
        in.ReadU32(&last);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_DETONATION, "short"), false;
    // Being finite is not enough: a height of 25000 is refused here as well, before any unit is
    // looked up.
    if (!ValidPosition(lat, lon, h))
        return Refuse(sender, NETMSG_DETONATION, "not finite or out of range"), false;
    SUnit* unit = FindUnit(id);
    if (unit == nullptr)
        return Refuse(sender, NETMSG_DETONATION, "unknown unit"), false;
    if (!MayDriveUnit(unit, sender))
        return Refuse(sender, NETMSG_DETONATION, c_szNotDriver), false;
    SDetonationRecord r;
    r.nAmmoType = static_cast<int32_t>(first);
    r.nPacked = static_cast<int32_t>(last);
    r.dLatitude = lat;
    r.dLongitude = lon;
    r.dHeight = h;
    unit->HandleEvent(unit, NETMSG_DETONATION, reinterpret_cast<intptr_t>(&r));
    return true;
}

bool CNetSession::ReadHit(FieldStream& in, DPNID sender)
{
    uint32_t id = 0, base = 0, type = 0, packed = 0;
    uint16_t building = 0;
    double lat = 0, lon = 0, h = 0;
    in.ReadU32(&id), in.ReadU32(&base), in.ReadU16(&building), in.ReadU32(&type), in.ReadU32(&packed);
    in.ReadF64(&lat), in.ReadF64(&lon), in.ReadF64(&h);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_HIT, "short"), false;
    if (!ValidPosition(lat, lon, h))
        return Refuse(sender, NETMSG_HIT, "not finite or out of range"), false;
    SUnit* unit = FindUnit(id);
    if (unit == nullptr)
        return Refuse(sender, NETMSG_HIT, "unknown unit"), false;
    if (!MayDriveUnit(unit, sender))
        return Refuse(sender, NETMSG_HIT, c_szNotDriver), false;
    SHitRecord r;
    r.nBaseId = static_cast<int32_t>(base);
    // Back through int16_t, so that a negative building number sent as 16 bits regains its sign.
    r.nBuilding = static_cast<int16_t>(building);
    r.nAmmoType = static_cast<int32_t>(type);
    r.nPacked = static_cast<int32_t>(packed);
    r.dLatitude = lat;
    r.dLongitude = lon;
    r.dHeight = h;
    unit->HandleEvent(unit, NETMSG_HIT, reinterpret_cast<intptr_t>(&r));
    return true;
}

bool CNetSession::ReadStarshell(FieldStream& in, DPNID sender)
{
    uint32_t id = 0, word = 0;
    double lat = 0, lon = 0, h = 0;
    in.ReadU32(&id), in.ReadF64(&lat), in.ReadF64(&lon), in.ReadF64(&h), in.ReadU32(&word);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_STARSHELL, "short"), false;
    if (!ValidPosition(lat, lon, h))
        return Refuse(sender, NETMSG_STARSHELL, "not finite or out of range"), false;
    SUnit* unit = FindUnit(id);
    if (unit == nullptr)
        return Refuse(sender, NETMSG_STARSHELL, "unknown unit"), false;
    if (!MayDriveUnit(unit, sender))
        return Refuse(sender, NETMSG_STARSHELL, c_szNotDriver), false;
    SStarshellRecord r;
    r.uWord = word;
    r.dLatitude = lat;
    r.dLongitude = lon;
    r.dHeight = h;
    unit->HandleEvent(unit, NETMSG_STARSHELL, reinterpret_cast<intptr_t>(&r));
    return true;
}

bool CNetSession::ReadDestroyed(FieldStream& in, DPNID sender)
{
    uint32_t killer = 0, id = 0;
    uint8_t fires[3] = { 0, 0, 0 };
    in.ReadU32(&killer), in.ReadU32(&id);
    in.ReadU8(&fires[0]), in.ReadU8(&fires[1]), in.ReadU8(&fires[2]);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_DESTROYED, "short"), false;
    SUnit* from = FindUnit(killer);
    SUnit* unit = FindUnit(id);
    if (from == nullptr || unit == nullptr)
        return Refuse(sender, NETMSG_DESTROYED, "unknown unit"), false;
    // A unit is destroyed where it is simulated; ordnance ends on any
    // player's machine (the end of a torpedo is shown, nothing more).
    if (unit->GetCategory() == UNIT_CAT_ORDNANCE ? m_Players.count(sender) == 0 : !MayDriveUnit(unit, sender))
        return Refuse(sender, NETMSG_DESTROYED, c_szNotDriver), false;
    // The flags are tested before anything is changed, as they later go straight into the ship's
    // fires.
    for (uint8_t fire : fires)
        if (fire > 1)
            return Refuse(sender, NETMSG_DESTROYED, "flag out of range"), false;
    // The rates are collected first and applied only after the event. A bad rate in the last
    // compartment thus refuses the message while the unit is still untouched.
    std::vector<float> rates;
    if (IsVessel(unit)) {
        // The flood rates must be one per compartment of the unit here.
        const int n = CompartmentCount(unit);
        // Four bytes per rate, and the length has to match exactly: for a unit with 6 compartments
        // here 24 bytes must be left, and 20 or 28 are refused. This also ensures that the loop
        // below cannot run out of data.
        if (in.Remaining() != static_cast<uint32_t>(n) * 4u)
            return Refuse(sender, NETMSG_DESTROYED, "compartment count differs"), false;
        for (int i = 0; i < n; ++i) {
            float rate = 0.0f;
            in.ReadF32(&rate);
            // A negative rate is refused under the same text as one that is not finite.
            if (!std::isfinite(rate) || rate < 0.0f)
                return Refuse(sender, NETMSG_DESTROYED, "not finite"), false;
            rates.push_back(rate);
        }
    }
    SetRequestedCompression(unit, -1);
    unit->HandleEvent(from, NETMSG_DESTROYED, 0);
    if (IsVessel(unit)) {
        // The wreck's fires burn here as on the machine that lost it (fires
        // already burning here go on).
        if (RShipObject* ship = NetShipModel(unit->GetPhysicsObject())) {
            uint8_t burning[SHIP_SECTIONS];
            NetReadFires(ship, burning);
            const bool lit[SHIP_SECTIONS]
                = { fires[0] || burning[0], fires[1] || burning[1], fires[2] || burning[2] };
            ship->SetFires(lit);
        }
        size_t i = 0;
        ForEachInChain<SCompartment>(unit->GetFirstCompartment(), [&](SCompartment* c) {
            // A rate of zero leaves the compartment as the event left it, so a leak that exists
            // only here goes on. The index test covers a chain that grew while the unit handled
            // its end.
            if (i < rates.size() && rates[i] > 0.0f)
                c->SetLeak(rates[i]);
            ++i;
        });
        // The counterpart of SendDestroyed, where a member marks its wreck as remote. From here on
        // the host simulates the wreck and MayDriveUnit refuses further word on it from others.
        if (m_bIsHost && unit->IsRemote())
            TakeOver(unit);
        RemovePlayerOfUnit(unit, sender);
    } else if (unit->GetCategory() == UNIT_CAT_ORDNANCE) {
        // Posted, not sent, so it waits for the next frame. What waits is the unit's address, not
        // a copy of the unit.
        PostTopMessage(6, reinterpret_cast<intptr_t>(unit));
    }
    return true;
}

bool CNetSession::ReadGroundContact(FieldStream& in, DPNID sender)
{
    uint32_t id = 0;
    float speed = 0.0f;
    in.ReadU32(&id), in.ReadF32(&speed);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_GROUND_CONTACT, "short"), false;
    if (!std::isfinite(speed))
        return Refuse(sender, NETMSG_GROUND_CONTACT, "not finite"), false;
    SUnit* unit = FindUnit(id);
    // A unit that exists but has no physics body is refused as unknown too, since the code below
    // needs its velocity.
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    if (body == nullptr)
        return Refuse(sender, NETMSG_GROUND_CONTACT, "unknown unit"), false;
    if (!MayDriveUnit(unit, sender))
        return Refuse(sender, NETMSG_GROUND_CONTACT, c_szNotDriver), false;
    const RVector3 saved = body->m_vVelocity;
    const float own = body->GetGroundSpeed();
    // The event carries no speed, so the unit's velocity is scaled to the reported ground speed
    // while the handler runs: with 4 here and 6 reported, the factor is 1.5. A unit at rest here
    // has no direction to scale, and the test also prevents a division by zero.
    if (own > 0.0f)
        body->m_vVelocity = saved * (speed / own);
    unit->HandleEvent(unit, NETMSG_GROUND_CONTACT, 0);
    // Restores the velocity from before the event, so the borrowed speed does not last. Any change
    // the handler made to the velocity is dropped with it.
    body->m_vVelocity = saved;
    return true;
}

// Serves both the sunk and the crushed event and passes the id on, so the unit can tell them
// apart. The unit's compression request is set to -1 first, and the sender leaves the session last
// if the unit was an assigned boat.
bool CNetSession::ReadSunk(FieldStream& in, DPNID sender, uint32_t id)
{
    uint32_t unitId = 0;
    in.ReadU32(&unitId);
    if (in.IsExhausted())
        return Refuse(sender, id, "short"), false;
    SUnit* unit = FindUnit(unitId);
    if (unit == nullptr)
        return Refuse(sender, id, "unknown unit"), false;
    // Only the machine that simulates a unit may say that it sank.
    if (!MayDriveUnit(unit, sender))
        return Refuse(sender, id, c_szNotDriver), false;
    SetRequestedCompression(unit, -1);
    unit->HandleEvent(unit, id, 0);
    RemovePlayerOfUnit(unit, sender);
    return true;
}

bool CNetSession::ReadWeaponLaunched(FieldStream& in, DPNID sender)
{
    uint32_t id = 0, number = 0, type = 0, key = 0, word = 0, trailing = 0;
    double lat = 0, lon = 0, h = 0;
    float v[3] = { 0, 0, 0 };
    uint8_t tube = 0;
    float heading = 0.0f, course = 0.0f;
    in.ReadU32(&id), in.ReadU32(&number), in.ReadU32(&type);
    in.ReadF64(&lat), in.ReadF64(&lon), in.ReadF64(&h);
    in.ReadF32(&v[0]), in.ReadF32(&v[1]), in.ReadF32(&v[2]);
    in.ReadU8(&tube), in.ReadU32(&key), in.ReadU32(&word), in.ReadU32(&trailing);
    const bool torpedo = type == 6 || type == 7;
    // The type read above decides whether two more fields follow. For other types heading and
    // course stay 0 and pass the finiteness test below.
    if (torpedo)
        in.ReadF32(&heading), in.ReadF32(&course);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_WEAPON_LAUNCHED, "short"), false;
    if (!ValidPosition(lat, lon, h) || !FiniteVector(v) || !std::isfinite(heading) || !std::isfinite(course))
        return Refuse(sender, NETMSG_WEAPON_LAUNCHED, "not finite or out of range"), false;
    SUnit* unit = FindUnit(id);
    if (unit == nullptr)
        return Refuse(sender, NETMSG_WEAPON_LAUNCHED, "unknown unit"), false;
    if (!MayDriveUnit(unit, sender))
        return Refuse(sender, NETMSG_WEAPON_LAUNCHED, c_szNotDriver), false;
    // System numbers have 16 bits. Without the range test 65537 would be cut to 1 and could find a
    // different system. The dynamic_cast gives null for a system that is not a weapon, which is
    // refused like a missing one.
    auto* weapon = number <= 0xFFFF ? dynamic_cast<SWeapon*>(unit->FindSystem(static_cast<uint16_t>(number)))
                                    : nullptr;
    if (weapon == nullptr)
        return Refuse(sender, NETMSG_WEAPON_LAUNCHED, "unknown weapon"), false;
    SLaunchRecord r;
    r.pWeapon = weapon;
    r.uTube = tube;
    r.nAmmoType = static_cast<int32_t>(type);
    r.nAmmoKey = static_cast<int32_t>(key);
    r.dLatitude = lat;
    r.dLongitude = lon;
    r.dHeight = h;
    for (int i = 0; i < 3; ++i)
        r.aValues[i] = v[i];
    r.aWords[0] = word;
    r.aWords[1] = trailing;
    unit->HandleEvent(unit, NETMSG_WEAPON_LAUNCHED, reinterpret_cast<intptr_t>(&r));
    // The projectile is fetched after the event, once the handler has run. Its body is then turned
    // to the sender's heading and its unit holds the sender's course, so that the torpedo runs
    // here as it does there. Body and unit are tested separately, as either may be missing.
    if (torpedo && unit->IsRemote()) {
        SProjectile* launched = weapon->GetLastProjectile();
        SObject* body = launched != nullptr ? dynamic_cast<SObject*>(launched->GetBody()) : nullptr;
        SUnit* ordnance = launched != nullptr ? launched->GetOrdnanceUnit() : nullptr;
        if (body != nullptr)
            body->SetOrientation(RVector3(0.0f, heading, 0.0f));
        if (ordnance != nullptr) {
            ordnance->SetSide(unit->GetSide());
            ordnance->SetHeadingHold(course, true);
        }
    }
    return true;
}

bool CNetSession::ReadRadioMessage(FieldStream& in, DPNID sender)
{
    uint32_t a = 0, b = 0, c = 0, flags = 0, strength = 0, range = 0, bearing = 0;
    double lat = 0, lon = 0, h = 0;
    in.ReadU32(&a), in.ReadU32(&b), in.ReadU32(&c);
    in.ReadU32(&flags), in.ReadU32(&strength), in.ReadU32(&range), in.ReadU32(&bearing);
    in.ReadF64(&lat), in.ReadF64(&lon), in.ReadF64(&h);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_RADIO_MESSAGE, "short"), false;
    const float v[3] = { FromBits(strength), FromBits(range), FromBits(bearing) };
    if (!ValidPosition(lat, lon, h) || !FiniteVector(v))
        return Refuse(sender, NETMSG_RADIO_MESSAGE, "not finite or out of range"), false;
    SUnit* from = FindUnit(a);
    SUnit* to = FindUnit(b);
    SUnit* reported = FindUnit(c);
    // All three units have to be known here, but only the reporting one must be simulated by the
    // sender. The unit it reports on may belong to anybody.
    if (from == nullptr || to == nullptr || reported == nullptr)
        return Refuse(sender, NETMSG_RADIO_MESSAGE, "unknown unit"), false;
    if (!MayDriveUnit(from, sender))
        return Refuse(sender, NETMSG_RADIO_MESSAGE, c_szNotDriver), false;
    SRadioContactReport r;
    r.uFlags = flags;
    r.fStrength = v[0];
    r.fRangeError = v[1];
    r.fBearingError = v[2];
    r.dLatitude = lat;
    r.dLongitude = lon;
    r.dHeight = h;
    r.pUnit = reported;
    to->HandleEvent(from, NETMSG_RADIO_MESSAGE, reinterpret_cast<intptr_t>(&r));
    return true;
}

bool CNetSession::ReadWeaponAim(FieldStream& in, DPNID sender)
{
    uint32_t id = 0;
    uint16_t number = 0;
    float elevation = 0.0f, train = 0.0f;
    in.ReadU32(&id), in.ReadU16(&number), in.ReadF32(&elevation), in.ReadF32(&train);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_WEAPON_AIM, "short"), false;
    if (!std::isfinite(elevation) || !std::isfinite(train))
        return Refuse(sender, NETMSG_WEAPON_AIM, "not finite"), false;
    SUnit* unit = FindUnit(id);
    if (unit == nullptr)
        return Refuse(sender, NETMSG_WEAPON_AIM, "unknown unit"), false;
    if (!MayDriveUnit(unit, sender))
        return Refuse(sender, NETMSG_WEAPON_AIM, c_szNotDriver), false;
    auto* weapon = dynamic_cast<SWeapon*>(unit->FindSystem(number));
    if (weapon == nullptr)
        return Refuse(sender, NETMSG_WEAPON_AIM, "unknown weapon"), false;
    // Each axis is set on its own, so one message can move the elevation and leave the train
    // alone, or the other way round.
    if (elevation != c_fTwoPi)
        weapon->SetElevation(elevation);
    if (train != c_fTwoPi)
        weapon->SetTrain(train);
    return true;
}

bool CNetSession::ReadCompressionRequest(FieldStream& in, DPNID sender)
{
    uint32_t id = 0, level = 0;
    in.ReadU32(&id), in.ReadU32(&level);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_COMPRESSION_REQUEST, "short"), false;
    // Only the host votes. A member drops the request without a refusal, so there is no log line
    // and the message is not barred from relaying.
    if (!m_bIsHost)
        return false;
    if (!ValidCompression(level))
        return Refuse(sender, NETMSG_COMPRESSION_REQUEST, "compression out of range"), false;
    SUnit* unit = FindUnit(id);
    if (unit == nullptr)
        return Refuse(sender, NETMSG_COMPRESSION_REQUEST, "unknown unit"), false;
    // A player votes with its own boat only.
    if (GetUnitOwner(unit->GetName()) != sender)
        return Refuse(sender, NETMSG_COMPRESSION_REQUEST, c_szNotDriver), false;
    VoteCompression(unit, static_cast<int32_t>(level));
    return true;
}

bool CNetSession::ReadCompressionSet(FieldStream& in, DPNID sender)
{
    uint32_t level = 0;
    in.ReadU32(&level);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_COMPRESSION_SET, "short"), false;
    if (!IsFromHost(sender))
        return Refuse(sender, NETMSG_COMPRESSION_SET, "not from the host"), false;
    if (!ValidCompression(level))
        return Refuse(sender, NETMSG_COMPRESSION_SET, "compression out of range"), false;
    // The clock is advanced before the new level is handed on. Keep this order, as the time that
    // has passed so far belongs to the old level.
    if (SWorld* world = GetWorld())
        world->AdvanceClock();
    SendTopMessage(NETMSG_COMPRESSION_SET, static_cast<intptr_t>(level));
    // Forgets the level last asked for, so that the player's next request is sent even if it
    // repeats that level.
    m_nLastSentCompression = -1;
    return true;
}

bool CNetSession::ReadNotice(FieldStream& in, DPNID sender, uint32_t id)
{
    (void)in;
    // The end of the mission and the next one are the host's to announce.
    if (!IsFromHost(sender))
        return Refuse(sender, id, "not from the host"), false;
    // The results have a flag of their own, while the next mission and the host's exit share one:
    // whichever of those two arrives first is posted and the other is ignored. Repeats end quietly
    // with false, without a log line.
    if (id == NETMSG_RESULTS) {
        if (m_bResultsNoticed)
            return false;
        m_bResultsNoticed = true;
    } else {
        if (m_bNextNoticed)
            return false;
        m_bNextNoticed = true;
    }
    PostTopMessage(static_cast<int32_t>(id), 0);
    return true;
}

bool CNetSession::ReadMapNote(FieldStream& in, DPNID sender)
{
    double lat = 0, lon = 0;
    uint32_t side = 0;
    std::string text;
    in.ReadF64(&lat), in.ReadF64(&lon), in.ReadU32(&side), in.ReadText(&text, NET_TEXT_MAX);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_MAP_NOTE, "short"), false;
    if (!Finite(lat) || !Finite(lon) || std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0)
        return Refuse(sender, NETMSG_MAP_NOTE, "not finite or out of range"), false;
    // A note goes to the side of the boat its sender commands.
    if (!MaySpeakForSide(side, sender))
        return Refuse(sender, NETMSG_MAP_NOTE, "not the sender's side"), false;
    // A note for another side is valid but not for this player, so it ends without a refusal and
    // may still go on to others. A submerged boat misses notes in the same way.
    if (static_cast<int32_t>(side) != m_nLocalSide || IsOwnBoatSubmerged())
        return false;
    // The reader accepts up to 255 characters, but the chart takes 30, so a longer note is
    // shortened and not refused.
    if (text.size() > NET_NOTE_TEXT_MAX)
        text.resize(NET_NOTE_TEXT_MAX);
    SMapNoteRecord note;
    std::snprintf(note.text, sizeof note.text, "%s", text.c_str());
    note.longitude = lon;
    note.latitude = lat;
    // The record's sender field holds the side here, not a player id.
    note.sender = static_cast<int32_t>(side);
    uint8_t bytes[MAP_NOTE_RECORD_SIZE];
    WriteMapNoteRecord(note, bytes);
    // The screens take a note as packed bytes, the same form HandleEvent passes for a local one.
    // The buffer is local, so the message has to be handed over at once; posted for the next
    // frame, it would point to memory that is gone.
    SendTopMessage(NETMSG_MAP_NOTE, reinterpret_cast<intptr_t>(bytes));
    return true;
}

bool CNetSession::ReadLayerDepth(FieldStream& in, DPNID sender)
{
    float depth = 0.0f;
    in.ReadF32(&depth);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_LAYER_DEPTH, "short"), false;
    if (!IsFromHost(sender))
        return Refuse(sender, NETMSG_LAYER_DEPTH, "not from the host"), false;
    // Both ends are allowed, 0 and 1000. With no world the message still counts as applied, though
    // nothing is stored.
    if (!std::isfinite(depth) || depth < 0.0f || depth > 1000.0f)
        return Refuse(sender, NETMSG_LAYER_DEPTH, "depth out of range"), false;
    if (SWorld* world = GetWorld())
        world->m_fThermalLayerDepth = depth;
    return true;
}

bool CNetSession::ReadWorldTime(FieldStream& in, DPNID sender)
{
    double time = 0.0;
    in.ReadF64(&time);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_WORLD_TIME, "short"), false;
    if (!IsFromHost(sender))
        return Refuse(sender, NETMSG_WORLD_TIME, "not from the host"), false;
    if (!Finite(time))
        return Refuse(sender, NETMSG_WORLD_TIME, "not finite"), false;
    SWorld* world = GetWorld();
    // Positive when the host is ahead: host time 1000.5 against 1000.0 here gives 0.5. The world's
    // clock is not changed here, only the difference is kept, and it is 0 without a world.
    m_dClockDrift = world != nullptr ? time - world->GetTime() : 0.0;
    return true;
}

bool CNetSession::ReadChat(FieldStream& in, DPNID sender)
{
    uint32_t side = 0;
    std::string text;
    in.ReadU32(&side), in.ReadText(&text, NET_TEXT_MAX);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_CHAT, "short"), false;
    // Side 0 is for everybody and needs no right to speak for a side.
    if (side != 0 && !MaySpeakForSide(side, sender))
        return Refuse(sender, NETMSG_CHAT, "not the sender's side"), false;
    // A line for the other side, or one that arrives while the own boat is submerged, is dropped
    // without a refusal, so it can still be relayed to those it is meant for.
    if (side != 0 && (static_cast<int32_t>(side) != m_nLocalSide || IsOwnBoatSubmerged()))
        return false;
    AddLogLine(text);
    return true;
}

// ---- the settings record

void WriteSettings(FieldStream& out, const CMultiSettings& s)
{
    // The flags are written without a count, so both machines need the same array length. Order
    // and widths of all fields have to match ReadSettings.
    for (uint8_t b : s.m_abRealism)
        out.WriteU8(b);
    out.WriteText(s.m_sScenario.c_str());
    out.WriteU32(static_cast<uint32_t>(s.m_nWeather));
    out.WriteText(s.m_sWeatherName.c_str());
    out.WriteU32(static_cast<uint32_t>(s.m_nTimeOfDay));
}

bool ReadSettings(FieldStream& in, CMultiSettings* settings)
{
    // Everything is read into a local copy, which is assigned to the caller's settings only after
    // the last check. On failure the caller's settings stay as they were.
    CMultiSettings s;
    for (uint8_t& b : s.m_abRealism)
        in.ReadU8(&b);
    uint32_t weather = 0, time = 0;
    in.ReadText(&s.m_sScenario, NET_TEXT_MAX);
    in.ReadU32(&weather);
    in.ReadText(&s.m_sWeatherName, NET_TEXT_MAX);
    in.ReadU32(&time);
    if (in.IsExhausted() || settings == nullptr)
        return false;
    for (uint8_t b : s.m_abRealism)
        if (b > 1)
            return false;
    // Hours 0-23 and minutes 0-59 only.
    if (time > 2359 || time % 100 > 59 || weather > 1000)
        return false;
    // The time is the hour times 100 plus the minutes: 1345 passes, 1275 fails on its 75 minutes
    // and 2400 is too large. A negative value written by WriteSettings arrives as a huge unsigned
    // number and fails the same test, so the casts here cannot change a value.
    s.m_nWeather = static_cast<int32_t>(weather);
    s.m_nTimeOfDay = static_cast<int32_t>(time);
    *settings = s;
    return true;
}
