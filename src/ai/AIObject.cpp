#include "ai/AIObject.h"

#include "engine/PLog.h"
#include "engine/RVector3.h"
#include "engine/UStateStream.h"
#include "world/SGeoPosition.h"

#include <cmath>
#include <strings.h>

int32_t LookupKeyword(const AIKeyword* table, const char* word)
{
    const AIKeyword* row = table;
    for (; row->szName[0]; ++row)
        if (word && strncasecmp(row->szName, word, sizeof(row->szName)) == 0)
            return row->nValue;
    return row->nValue;
}

AIObject::AIObject(const AIObject& other)
    : m_uClassCode(other.m_uClassCode)
    , m_uFlags(other.m_uFlags)
    , m_pCmdr(nullptr)
    , m_uOptions(other.m_uOptions)
{
}

AIObject::~AIObject() = default;

void AIObject::OnMessage(intptr_t, uint32_t, intptr_t) { }

void AIObject::Update(float) { }

bool AIObject::Initialize(SUnit*, uint32_t)
{
    return false;
}

bool AIObject::Query4(intptr_t)
{
    return false;
}

bool AIObject::LoadOrders(UProfile*, const char*, bool)
{
    return false;
}

void AIObject::SetFlag1(bool on)
{
    m_uFlags = on ? (m_uFlags | 1u) : (m_uFlags & ~1u);
}

void AIObject::SetFlag2(bool on)
{
    m_uFlags = on ? (m_uFlags | 2u) : (m_uFlags & ~2u);
}

void AIObject::SetFlag4(bool on)
{
    m_uFlags = on ? (m_uFlags | 4u) : (m_uFlags & ~4u);
}

void AIObject::SetFlag8(bool on)
{
    m_uFlags = on ? (m_uFlags | 8u) : (m_uFlags & ~8u);
}

bool AIObject::Query10(intptr_t)
{
    return true;
}

int AIObject::Save(PFile* file)
{
    int n = WriteBigEndian32(file, m_uClassCode);
    n += WriteBigEndian32(file, m_uFlags);
    n += WriteBigEndian32(file, m_uOptions);
    const bool withCmdr = m_pCmdr && (m_uOptions & 2u);
    n += WriteBigEndian32(file, withCmdr ? 0u : 0xFFFFFFFFu);
    if (withCmdr)
        n += m_pCmdr->Save(file);
    return n;
}

int AIObject::Load(PFile* file)
{
    // Option 2 (the commander is saved inside this block) belongs to the
    // kind: a unit's AI carries its captain, while a commander or an officer
    // only names the one above him, who saves himself. A block that claims
    // one for a kind that only names it would load that commander a second
    // time over his own block, or save him into this one on the next round
    // trip when it carries none.
    const bool kindSavesCmdr = (m_uOptions & 2u) != 0;
    uint32_t marker = 0;
    int n = ReadBigEndian(file, &m_uClassCode);
    n += ReadBigEndian(file, &m_uFlags);
    n += ReadBigEndian(file, &m_uOptions);
    n += ReadBigEndian(file, &marker);
    const bool savesCmdr = (m_uOptions & 2u) != 0;
    if (savesCmdr && !kindSavesCmdr) {
        m_uOptions &= ~2u;
        STATE_READ_FAULT(file, "commander saved with an AI that only names it");
        return n;
    }
    // The block carries the commander exactly when this AI saves him: one
    // it would save but the block lacks, or one it would not save but the
    // block holds, makes a world that saves otherwise than it was read.
    if (marker != 0) {
        if (savesCmdr && m_pCmdr)
            STATE_READ_FAULT(file, "commander missing from the AI block that saves him");
        return n;
    }
    // The loader builds the commander before it reads into it; a saved game
    // that says otherwise is damaged (fatal only where no reading scope
    // guards the file, as for the game's own data).
    if (!m_pCmdr) {
        STATE_READ_FAULT(file, "(!(m_pCmdr))");
        return n;
    }
    if (!savesCmdr) {
        STATE_READ_FAULT(file, "commander block in an AI block that does not save him");
        return n;
    }
    return n + m_pCmdr->Load(file);
}

AIObject* AIObject::CopyForUnit(SUnit*)
{
    return nullptr;
}

AIObject* AIObject::CopyCommander()
{
    return nullptr;
}

void AIObject::SetGroup(SUnitGroup*) { }

bool AIObject::HeedsNewContacts() const
{
    return true;
}

AICommander* AIObject::AsCommander()
{
    return nullptr;
}

float AIObject::WrapTwoPi(float angle)
{
    return angle - std::floor(angle / 6.283185f) * 6.283185f;
}

float AIObject::WrapPi(float angle)
{
    float a = WrapTwoPi(angle);
    if (a > 3.141593f)
        a -= 6.283185f;
    return a;
}

double AIObject::DistSq2D(const RVector3& a, const RVector3& b)
{
    const double dx = (double)b.x - a.x, dz = (double)b.z - a.z;
    return dx * dx + dz * dz;
}

float AIObject::BearingTo(const SGeoPosition& from, const SGeoPosition& to)
{
    return WrapTwoPi((float)from.GetBearing(to));
}

float AIObject::GeoDistSq2D(const SGeoPosition& a, const SGeoPosition& b)
{
    return (float)a.GetDistanceSquared2D(b);
}
