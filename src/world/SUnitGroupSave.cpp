// The group block: a group with its commander, its children, its next
// sibling and its plot, so that a top-level group's block carries its whole
// tree. Members are stored with the units; here only the first member's id.
// Saved games and the state a host sends to its peers both come this way, so
// the reader takes nothing on trust: a bad block is refused.

#include "world/SUnitGroup.h"

#include "ai/AICommander.h"
#include "ai/AIFactory.h"
#include "ai/AIObject.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cmath>

namespace {

// A block without commander, children, sibling and plot.
const uint32_t c_uMinGroupBlock = 216;
// A packed id has four bytes, one per level of the tree.
const int c_nMaxGroupDepth = 4;
// One byte of the packed id numbers the children of a group.
const int c_nMaxGroupChildren = 255;

int ReadFloat(PFile* file, float* out)
{
    const int n = ReadBigEndian(file, out);
    if (!std::isfinite(*out)) {
        STATE_READ_FAULT(file, "group value is not a finite number");
        *out = 0.0f;
    }
    return n;
}

int32_t IdOf(const SUnitGroup* g)
{
    return g ? g->GetID() : 0;
}

int32_t IdOf(const SUnit* u)
{
    return u ? u->GetID() : 0;
}

} // namespace

int SUnitGroup::Save(PFile* file)
{
    int n = WriteBigEndian32(file, &m_nCategory);
    n += WriteStateChars(file, m_szName, (int)sizeof(m_szName));
    n += WriteBigEndian32(file, &m_nID);
    n += WriteBigEndian32(file, &m_uFlags);
    n += WriteBigEndian32(file, &m_fEntryTime);
    n += WriteBigEndian32(file, &m_fEntryInterval);
    n += WriteBigEndian32(file, IdOf(m_pParent));
    n += WriteBigEndian32(file, &m_nSide);
    n += WriteBigEndian32(file, IdOf(m_pAlignSibling));
    n += WriteBigEndian32(file, IdOf(m_pFirstUnit));
    n += WriteBigEndian32(file, (uint32_t)(m_pCommander ? 1 : 0));
    if (m_pCommander)
        n += m_pCommander->Save(file);
    n += WriteBigEndian32(file, IdOf(m_pCommandUnit));
    n += WriteBigEndian32(file, (uint32_t)(m_pFirstChild ? 1 : 0));
    if (m_pFirstChild)
        n += m_pFirstChild->Save(file);
    n += WriteBigEndian32(file, (uint32_t)(m_pNextSibling ? 1 : 0));
    if (m_pNextSibling)
        n += m_pNextSibling->Save(file);
    n += m_centroid.Save(*file);
    n += WriteBigEndian32(file, &m_fRadius);
    n += WriteBigEndian32(file, &m_fDetectionRange);
    n += WriteBigEndian32(file, &m_nUnitCnt);
    n += WriteBigEndian32(file, (uint32_t)(m_pPlot ? m_pPlot->GetType() : 0));
    if (m_pPlot)
        n += m_pPlot->Store(file);
    n += m_refPos.Save(*file);
    n += WriteVector(file, m_vVelocity);
    n += WriteBigEndian32(file, &m_fCourse);
    n += WriteBigEndian32(file, &m_fOrderedSpeed);
    n += WriteBigEndian32(file, &m_fSpeed);
    n += WriteBigEndian32(file, &m_fTopSpeed);
    n += WriteBigEndian32(file, &m_fLastPositionTime);
    return WriteStateSize(file, n);
}

int SUnitGroup::Load(PFile* file)
{
    int n = 0;
    bool failed = false;
    {
        UStateReadScope scope(file);
        n = LoadBlock(file, 0, 0);
        if (scope.Failed()) {
            failed = true;
            LogPrintf("Group block refused: %s\n", scope.GetError());
        }
    }
    if (!failed)
        return n;
    DiscardLoaded();
    m_pParent = nullptr;
    // A reader further out learns of it too; without one the load result
    // below is the whole answer.
    if (UStateReadScope::Find(file))
        STATE_READ_FAULT(file, "damaged group block");
    return -1;
}

void SUnitGroup::DiscardLoaded()
{
    // Nothing of the world is owned through a refused block: members, the
    // command unit and the links into the world's lists are only named.
    m_pFirstUnit = nullptr;
    m_pCommandUnit = nullptr;
    m_pAlignSibling = nullptr;
    m_pSlowestUnit = nullptr;
    m_nUnitCnt = 0;
    for (SUnitGroup* c = m_pFirstChild; c; c = c->m_pNextSibling)
        c->DiscardLoaded();
    while (m_pFirstChild) {
        SUnitGroup* c = m_pFirstChild;
        m_pFirstChild = c->m_pNextSibling;
        c->m_pNextSibling = nullptr;
        c->m_pParent = nullptr;
        delete c;
    }
    delete m_pCommander;
    m_pCommander = nullptr;
    delete m_pPlot;
    m_pPlot = nullptr;
}

int SUnitGroup::LoadBlock(PFile* file, int depth, int siblings)
{
    int n = ReadBigEndian(file, &m_nCategory);
    n += ReadStateChars(file, m_szName, (int)sizeof(m_szName));
    n += ReadBigEndian(file, &m_nID);
    n += ReadBigEndian(file, &m_uFlags);
    n += ReadFloat(file, &m_fEntryTime);
    n += ReadFloat(file, &m_fEntryInterval);
    const bool delayed = m_fEntryTime > 0.0f;
    auto findGroup = [delayed](int32_t id) -> SUnitGroup* {
        if (!g_pWorld)
            return nullptr;
        SUnitGroup* g = delayed ? g_pWorld->FindDelayedGroup(id) : nullptr;
        return g ? g : g_pWorld->FindGroup(id);
    };
    auto findUnit = [delayed](int32_t id) -> SUnit* {
        if (!g_pWorld)
            return nullptr;
        return delayed ? g_pWorld->FindDelayedUnit(id) : g_pWorld->FindUnit(id);
    };

    int32_t id = 0;
    n += ReadBigEndian(file, &id);
    // A child or sibling read inside its tree already hangs below its parent.
    if (id && !(m_pParent && m_pParent->m_nID == id)) {
        m_pParent = findGroup(id);
        if (!m_pParent || m_pParent == this)
            STATE_READ_FAULT(file, "n && ! m_pParent");
    }
    n += ReadBigEndian(file, &m_nSide);
    if (m_nSide < 0 || m_nSide >= WORLD_SIDE_MAX) {
        STATE_READ_FAULT(file, "nSide < 0 || nSide >= WORLD_SIDE_MAX");
        m_nSide = 0;
    }
    n += ReadBigEndian(file, &id);
    if (id) {
        m_pAlignSibling = findGroup(id);
        if (!m_pAlignSibling || m_pAlignSibling == this)
            STATE_READ_FAULT(file, "n && ! m_pAlignSibling");
    }
    n += ReadBigEndian(file, &id);
    if (id) {
        m_pFirstUnit = findUnit(id);
        if (!m_pFirstUnit)
            STATE_READ_FAULT(file, "n && ! m_pFirstUnit");
    }

    uint32_t follows = 0;
    n += ReadBigEndian(file, &follows);
    if (follows && !StateReadFailed(file)) {
        AIFactoryBase* factory = g_pWorld ? g_pWorld->m_pAIFactory : nullptr;
        if (!factory) {
            STATE_READ_FAULT(file, "pAIFactory==0");
        } else {
            m_pCommander = factory->CreateGroupCommander(
                m_nCategory, m_pFirstUnit ? m_pFirstUnit->GetType() : UNIT_CAT_SHIP, nullptr);
            if (!m_pCommander) {
                STATE_READ_FAULT(file, "m_pCommander==0");
            } else {
                n += m_pCommander->Load(file);
                // Linked as when the scenario made it: the side's commander
                // is its side commander, and the commander above it is the
                // parent group's (a top group's has none, so that it runs
                // its own formation).
                AIObject* side = g_aSideInfo[m_nSide].pCommander;
                if (!side)
                    STATE_READ_FAULT(file, "pSideCmdr == 0");
                if (AICommander* c = dynamic_cast<AICommander*>(m_pCommander)) {
                    c->m_pSideCommander = dynamic_cast<AICommander*>(side);
                    c->m_pCmdr = m_pParent ? m_pParent->m_pCommander : nullptr;
                } else {
                    m_pCommander->m_pCmdr = side;
                }
            }
        }
    }
    n += ReadBigEndian(file, &id);
    if (id) {
        m_pCommandUnit = findUnit(id);
        if (!m_pCommandUnit)
            STATE_READ_FAULT(file, "n && ! m_pCommandUnit");
    }

    n += ReadBigEndian(file, &follows);
    if (follows && !StateReadFailed(file)) {
        if (depth + 1 >= c_nMaxGroupDepth || StateBytesLeft(file) < c_uMinGroupBlock) {
            STATE_READ_FAULT(file, "group nested deeper than a group id can name");
        } else {
            SUnitGroup* child = new SUnitGroup();
            AddChildGroup(child);
            n += child->LoadBlock(file, depth + 1, 0);
        }
    }
    n += ReadBigEndian(file, &follows);
    if (follows && !StateReadFailed(file)) {
        if (!m_pParent || siblings + 1 >= c_nMaxGroupChildren || StateBytesLeft(file) < c_uMinGroupBlock) {
            STATE_READ_FAULT(file, "more sibling groups than a group id can name");
        } else {
            SUnitGroup* sibling = new SUnitGroup();
            m_pParent->AddChildGroup(sibling);
            n += sibling->LoadBlock(file, depth, siblings + 1);
        }
    }

    n += m_centroid.Load(*file);
    n += ReadFloat(file, &m_fRadius);
    n += ReadFloat(file, &m_fDetectionRange);
    n += ReadBigEndian(file, &m_nUnitCnt);
    uint32_t plotType = 0;
    n += ReadBigEndian(file, &plotType);
    if (plotType && !StateReadFailed(file)) {
        if (plotType != 54 || !g_pWorld) {
            STATE_READ_FAULT(file, "m_pPlot == 0");
        } else {
            m_pPlot = static_cast<SPlot*>(g_pWorld->CreateSystem(plotType, nullptr, 0));
            m_pPlot->SetOwnerGroup(this);
            m_pPlot->m_pUnit = nullptr;
            n += m_pPlot->Load(file);
        }
    }
    n += m_refPos.Load(*file);
    n += ReadVector(file, m_vVelocity);
    n += ReadFloat(file, &m_fCourse);
    n += ReadFloat(file, &m_fOrderedSpeed);
    n += ReadFloat(file, &m_fSpeed);
    // The top speed is infinite for a moment while the first unit joins.
    n += ReadBigEndian(file, &m_fTopSpeed);
    if (std::isnan(m_fTopSpeed)) {
        STATE_READ_FAULT(file, "group value is not a finite number");
        m_fTopSpeed = 0.0f;
    }
    n += ReadFloat(file, &m_fLastPositionTime);
    m_bDirty = true;
    return STATE_READ_SIZE(file, n);
}
