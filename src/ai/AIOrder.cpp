/*
 * Keeps a commander's orders in linked structures and steps through them. Orders side by side in
 * one step hang on the sibling link, later steps on the next link and sub-orders on the child
 * link, and whoever holds a head owns what hangs from it. An order list walks its steps with a
 * current pointer; an order set runs a main list that an interrupt list can break into. Loading
 * checks saved counts against the bytes left and empties the set on damage. Target classes, rule
 * weights and ammunition commitments are worked out here as well.
 */
#include "ai/AIOrder.h"

#include "ai/AIAttackPlan.h"
#include "ai/AIOrderFactory.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "world/SContact.h"
#include "wwii/WWIISCodes.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// An order's value fields hold either an integer, a pointer or the raw bits of a float. Cutting to
// 32 bits first makes the result independent of the width of intptr_t, and memcpy moves the bits
// without breaking the aliasing rules. 0x3F800000 comes back as 1.0.
float AsFloat(intptr_t v)
{
    const uint32_t bits = (uint32_t)v;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

intptr_t FromFloat(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return (intptr_t)bits;
}

// Frees an order with everything it owns.
void FreeOrder(AIOrder* order)
{
    if (!order)
        return;
    order->DeleteTree();
    delete order;
}

// Frees a chain of orders linked by one of their links, without recursion
// along it (saved games may hold long chains).
void FreeChain(AIOrder* head, AIOrder* AIOrder::*link)
{
    while (head) {
        // The successor is read and the link cut before the order is freed. DeleteTree follows
        // sibling and next links itself, so with the link in place it would free the rest of the
        // chain and leave next pointing at freed memory.
        AIOrder* next = head->*link;
        head->*link = nullptr;
        FreeOrder(head);
        head = next;
    }
}

} // namespace

// ---------------------------------------------------------------- AIOrder

void AIOrder::Reset()
{
    // Overwrites the links without freeing what they point to, so anything still attached must
    // have been freed or taken over first, as DeleteTree does.
    m_nValue1 = m_nValue2 = m_nValue3 = 0;
    m_uActors = ACTOR_SELF;
    m_fStartTime = 0.0f;
    m_fTimeLimit = 0.0f;
    m_uFlags = ORDER_AUTO_COMPLETE;
    m_eOrder = 0;
    m_pChild = m_pSibling = m_pNext = nullptr;
}

// Frees everything reachable from this order but not the order itself, which is left blank;
// FreeOrder deletes it afterwards. Because siblings and following steps go too, an order must be
// unlinked first if its neighbours are to survive.
void AIOrder::DeleteTree()
{
    AIOrder* siblings = m_pSibling;
    AIOrder* next = m_pNext;
    m_pSibling = m_pNext = nullptr;
    FreeChain(siblings, &AIOrder::m_pSibling);
    FreeChain(next, &AIOrder::m_pNext);
    // The flag and the kind say how value 1 is to be released, so both must be read before Reset
    // wipes them. An owned buffer goes to free and must therefore come from malloc or its
    // relatives. For a strike order whose plan was taken over and zeroed, the delete does nothing.
    if (m_uFlags & ORDER_OWNS_VALUE1)
        std::free((void*)m_nValue1);
    else if (m_eOrder == ORDER_KIND_STRIKE)
        // A strike order holds its plan until a commander takes it over.
        delete (AIAttackPlan*)m_nValue1;
    m_nValue1 = 0;
    DeleteChildren();
    Reset();
}

void AIOrder::DeleteChildren()
{
    AIOrder* child = m_pChild;
    m_pChild = nullptr;
    // Children are chained by sibling; each frees its own tree.
    FreeChain(child, &AIOrder::m_pSibling);
}

// Makes an order ready to run again. A cancelled mark is kept, and children of kinds other than
// waypoint stay attached with their flags unchanged.
void AIOrder::ResetOrder()
{
    m_uFlags &= ~(ORDER_STARTED | ORDER_ADVANCING | ORDER_FINISH | ORDER_DONE | ORDER_HELD);
    if (m_eOrder == ORDER_KIND_WAYPOINT)
        DeleteChildren();
}

// Walks to the tail, so the added order may bring siblings of its own. Adding an order already in
// the chain would close a loop, and the walks here would then not end.
void AIOrder::AppendSibling(AIOrder* order)
{
    AIOrder* o = this;
    while (o->m_pSibling)
        o = o->m_pSibling;
    o->m_pSibling = order;
}

void AIOrder::AppendNext(AIOrder* order)
{
    AIOrder* o = this;
    while (o->m_pNext)
        o = o->m_pNext;
    o->m_pNext = order;
}

// A forced replacement does not free the old successor, so the caller must still hold it.
bool AIOrder::SetNext(AIOrder* order, bool force)
{
    if (m_pNext && !force)
        return false;
    m_pNext = order;
    return true;
}

void AIOrder::AppendChild(AIOrder* order)
{
    if (!m_pChild)
        m_pChild = order;
    else
        m_pChild->AppendSibling(order);
}

// Done is the one flag that counts here; a cancelled or held child is still returned.
AIOrder* AIOrder::FirstPendingChild() const
{
    for (AIOrder* c = m_pChild; c; c = c->m_pSibling)
        if (!(c->m_uFlags & ORDER_DONE))
            return c;
    return nullptr;
}

int AIOrder::CountChildren() const
{
    int n = 0;
    for (AIOrder* c = m_pChild; c; c = c->m_pSibling)
        ++n;
    return n;
}

// Searches the siblings of the head and then each later step with its siblings. The head itself is
// not tested, and children are not entered.
AIOrder* AIOrder::FindInTree(uint32_t kind, AIOrder* head)
{
    if (!head)
        return nullptr;
    if (AIOrder* o = FindSibling(kind, head))
        return o;
    for (AIOrder* step = head->m_pNext; step; step = step->m_pNext)
        for (AIOrder* o = step; o; o = o->m_pSibling)
            if (o->m_eOrder == kind)
                return o;
    return nullptr;
}

// Starts after the given order, so a caller that also wants that one must test it first, as
// FindInCurrentStep does.
AIOrder* AIOrder::FindSibling(uint32_t kind, AIOrder* order)
{
    if (!order)
        return nullptr;
    for (AIOrder* o = order->m_pSibling; o; o = o->m_pSibling)
        if (o->m_eOrder == kind)
            return o;
    return nullptr;
}

float AIOrder::GetFloat1() const
{
    return AsFloat(m_nValue1);
}
float AIOrder::GetFloat2() const
{
    return AsFloat(m_nValue2);
}
float AIOrder::GetFloat3() const
{
    return AsFloat(m_nValue3);
}
void AIOrder::SetFloat1(float v)
{
    m_nValue1 = FromFloat(v);
}
void AIOrder::SetFloat2(float v)
{
    m_nValue2 = FromFloat(v);
}
void AIOrder::SetFloat3(float v)
{
    m_nValue3 = FromFloat(v);
}

// ---------------------------------------------------------------- order classes

void AIOrderROE::Reset()
{
    AIOrder::Reset();
    m_uTargetClass = m_uEngagement = m_uObjective = m_uSpeedMode = m_uInitiative = 0;
}

// Weighs a kind of unit under the target class of these rules. The class numbers match the results
// of GetTargetClass. Case 3 shifts the preference: for class 1, kind 2 drops from 0.9 to 0.5 while
// kinds 3 and 6 rise from 0.5 to 0.9.
float AIOrderROE::RulesWeight(int kind, int rulesCase) const
{
    const bool case3 = rulesCase == 3;
    switch (m_uTargetClass) {
    case 1: // CAPITAL
        if (kind == 1)
            return 0.4f;
        if (kind == 2)
            return case3 ? 0.5f : 0.9f;
        if (kind == 3 || kind == 6)
            return case3 ? 0.9f : 0.5f;
        if (kind == 4 || kind == 5)
            return 0.2f;
        break;
    case 2: // SCREEN
        if (kind == 1 || kind == 2)
            return 0.4f;
        if (kind == 3)
            return 0.9f;
        if (kind == 4 || kind == 5)
            return 0.2f;
        if (kind == 6)
            return case3 ? 0.9f : 0.5f;
        break;
    case 3: // TRANSPORTS
    case 4: // MERCHANTMEN
        if (kind == 1 || kind == 2)
            return 0.2f;
        if (kind == 3 || kind == 6)
            return 0.4f;
        if (kind == 4)
            return 0.9f;
        if (kind == 5)
            return 0.7f;
        break;
    case 5: // SUBMARINES
        if (kind == 1 || kind == 2 || kind == 4 || kind == 5)
            return 0.2f;
        if (kind == 3)
            return 0.4f;
        if (kind == 6)
            return 0.9f;
        break;
    case 6: // SHORE_TARGETS
        if (kind >= 12 && kind <= 15)
            return 0.7f;
        if (kind == 17 || kind == 18)
            return 0.9f;
        break;
    case 7: // AIRCRAFT
        if (kind >= 7 && kind <= 11)
            return 0.9f;
        break;
    default:
        break;
    }
    // Every pairing not listed gets this small weight rather than zero, such as kind 16 under
    // class 6, which falls between the two ranges there.
    return 0.05f;
}

void AIOrderUnitInfo::Reset()
{
    AIOrder::Reset();
    for (int32_t& v : m_aExtra)
        v = 0;
    // Must follow the loop, which would set it back to 0.
    m_aExtra[5] = 3;
}

void AIOrderLoiter::Reset()
{
    AIOrder::Reset();
    for (int32_t& v : m_aExtra)
        v = 0;
}

void AIOrderPicketLine::Reset()
{
    AIOrder::Reset();
    for (float& v : m_aExtra)
        v = 0.0f;
}

void AIOrder1504::Reset()
{
    AIOrder::Reset();
    m_aExtra[0] = m_aExtra[1] = 0;
}

// Key -1 marks a free slot, so it cannot serve as a real key: a lookup of -1 would match the first
// free slot.
AIOrderKeyValue::AIOrderKeyValue()
{
    m_eOrder = ORDER_KIND_KEY_VALUE;
    for (int i = 0; i < 4; ++i) {
        m_aKeys[i] = -1;
        m_aValues[i] = 0;
    }
}

void AIOrderKeyValue::Reset()
{
    AIOrder::Reset();
    for (int i = 0; i < 4; ++i) {
        m_aKeys[i] = -1;
        m_aValues[i] = 0;
    }
}

// The whole table is searched for the key before a free slot is taken, which keeps each key in one
// slot. With four other keys stored, a fifth is dropped without notice.
void AIOrderKeyValue::SetValue(int32_t key, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        if (m_aKeys[i] == key) {
            m_aValues[i] = value;
            return;
        }
    for (int i = 0; i < 4; ++i)
        if (m_aKeys[i] == -1) {
            m_aKeys[i] = key;
            m_aValues[i] = value;
            return;
        }
}

// The caller's value is left as it was when the key is missing, so it can be preset with a
// default. A null pointer turns the call into a plain test for the key.
bool AIOrderKeyValue::GetValue(int32_t key, int32_t* value) const
{
    for (int i = 0; i < 4; ++i)
        if (m_aKeys[i] == key) {
            if (value)
                *value = m_aValues[i];
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- target class

int GetTargetClass(uint32_t category, int categoryLevel, uint32_t type, int typeLevel)
{
    // This category decides the class by itself, whatever the two levels are.
    if (category == 0x800000u)
        return 5;
    // Below type level 1 the type is not used and the category has to do. A contact known just as
    // a ship is class 1; once its type is known to be a destroyer it becomes class 2.
    if (typeLevel < 1) {
        if (categoryLevel <= 0)
            return 0;
        switch (category) {
        case UNIT_CAT_VEHICLE:
        case UNIT_CAT_EMPLACEMENT:
        case UNIT_CAT_PERSONNEL:
            return 6;
        case UNIT_CAT_SHIP:
            return 1;
        case UNIT_CAT_AIRCRAFT:
            return 7;
        default:
            return 0;
        }
    }
    // Ship types carry the ship category bit, so the mask picks them out before the exact
    // comparison. A type equal to the bare category is still rated class 1.
    if (type & UNIT_CAT_SHIP) {
        switch (type) {
        case UNIT_CAT_SHIP:
        case UNIT_TYPE_LT_CRUISER:
        case UNIT_TYPE_CRUISER:
        case UNIT_TYPE_CARRIER:
        case UNIT_TYPE_BATTLECRUISER:
        case UNIT_TYPE_BATTLESHIP:
            return 1;
        case UNIT_TYPE_PC:
        case UNIT_TYPE_CORVETTE:
        case UNIT_TYPE_FRIGATE:
        case UNIT_TYPE_ESCORT:
        case UNIT_TYPE_DESTROYER:
        case UNIT_TYPE_MINESWEEPER:
            return 2;
        case UNIT_TYPE_LANDING:
            return 3;
        case UNIT_TYPE_REPLENISHMENT:
        case UNIT_TYPE_MERCHANT:
        case UNIT_TYPE_TANKER:
            return 4;
        default:
            return 0;
        }
    }
    return (type & UNIT_CAT_SUBMARINE) ? 5 : 0;
}

// No contact gives class 0, the same as one about which nothing is known.
int GetTargetClass(SContact* contact)
{
    if (!contact)
        return 0;
    uint32_t category = 0, type = 0;
    const int categoryLevel = contact->GetCategory(&category);
    const int typeLevel = contact->GetType(&type);
    return GetTargetClass(category, categoryLevel, type, typeLevel);
}

// ---------------------------------------------------------------- AIOrderList

AIOrderList::~AIOrderList()
{
    // Freeing the head of a step takes its siblings and children along, so following the next link
    // reaches every order.
    FreeChain(m_pHead, &AIOrder::m_pNext);
}

void AIOrderList::AppendStep(AIOrder* order)
{
    if (!order)
        return;
    if (!m_pHead)
        m_pHead = order;
    else
        m_pHead->AppendNext(order);
}

// Hands out the steps in turn. For steps A and B, successive calls give A, B and null, and the
// ended flag then keeps the answer null instead of starting over at A.
AIOrder* AIOrderList::NextStep()
{
    if (!m_pHead)
        return nullptr;
    if (m_pCurrent) {
        // After a Rewind the current step is handed out once more instead of the one after it.
        if (m_uFlags & LIST_HOLD) {
            m_uFlags &= ~LIST_HOLD;
            return m_pCurrent;
        }
        m_pCurrent = m_pCurrent->m_pNext;
        if (!m_pCurrent)
            m_uFlags = (m_uFlags & ~(0x1u | LIST_STARTED | 0x8u)) | LIST_ENDED;
        return m_pCurrent;
    }
    if (m_uFlags & LIST_ENDED)
        return nullptr;
    m_pCurrent = m_pHead;
    m_uFlags = (m_uFlags & ~(0x1u | LIST_ENDED | 0x8u)) | LIST_STARTED;
    return m_pCurrent;
}

// A requested rewind is carried out here, and the caller gets null. The null lasts until NextStep
// takes the hold off and returns the same step again.
AIOrder* AIOrderList::Current()
{
    if (!m_pHead)
        return nullptr;
    if (m_uFlags & LIST_REWIND) {
        m_uFlags &= ~LIST_REWIND;
        Rewind();
        return nullptr;
    }
    return (m_uFlags & LIST_HOLD) ? nullptr : m_pCurrent;
}

// Clears the progress flags of the current step's orders and sets the hold that makes NextStep
// repeat it. Cancelled marks and the flags of children stay.
void AIOrderList::Rewind()
{
    m_uFlags |= LIST_HOLD;
    for (AIOrder* o = m_pCurrent; o; o = o->m_pSibling)
        o->m_uFlags &= ~(ORDER_STARTED | ORDER_ADVANCING | ORDER_FINISH | ORDER_DONE | ORDER_HELD);
}

int AIOrderList::CountSteps() const
{
    int n = 0;
    for (AIOrder* s = m_pHead; s; s = s->m_pNext)
        ++n;
    return n;
}

AIOrder* AIOrderList::StepAt(int index) const
{
    if (index < 0)
        return nullptr;
    // Running past the end leaves null, which is the answer for an index that is too large.
    AIOrder* s = m_pHead;
    for (; s && index > 0; --index)
        s = s->m_pNext;
    return s;
}

// Counts past cancelled steps, judged by the flag of the step's first order. If A is cancelled and
// B is not, index 0 gives B here but A in StepAt.
AIOrder* AIOrderList::PendingStepAt(int index) const
{
    if (index < 0)
        return nullptr;
    for (AIOrder* s = m_pHead; s; s = s->m_pNext) {
        if (s->m_uFlags & ORDER_CANCELLED)
            continue;
        if (index-- == 0)
            return s;
    }
    return nullptr;
}

// A bad index leaves the current step unchanged. The reset covers the chosen step and those after
// it; earlier steps keep their flags, as do the list's own.
bool AIOrderList::JumpTo(int index, bool reset)
{
    AIOrder* step = StepAt(index);
    if (!step)
        return false;
    m_pCurrent = step;
    if (reset)
        for (AIOrder* s = step; s; s = s->m_pNext)
            for (AIOrder* o = s; o; o = o->m_pSibling)
                o->ResetOrder();
    return true;
}

bool AIOrderList::HasPending() const
{
    // Started is left out on purpose of this mask: an order that has merely begun still counts as
    // pending. Steps marked by Clear(false) do not, as that sets both advancing and cancelled.
    const uint32_t busy = ORDER_ADVANCING | ORDER_FINISH | ORDER_DONE | ORDER_HELD | ORDER_CANCELLED;
    for (AIOrder* s = m_pHead; s; s = s->m_pNext)
        for (AIOrder* o = s; o; o = o->m_pSibling)
            if (!(o->m_uFlags & busy))
                return true;
    return false;
}

void AIOrderList::Clear(bool now)
{
    if (!now) {
        // Marked only: the running commander finishes every order in its
        // own update, and a later Clear(true) takes the cancelled steps out.
        m_uFlags |= LIST_CLEAR_PENDING;
        for (AIOrder* s = m_pHead; s; s = s->m_pNext)
            for (AIOrder* o = s; o; o = o->m_pSibling)
                o->m_uFlags = (o->m_uFlags & ~(ORDER_STARTED | ORDER_FINISH | ORDER_DONE)) | ORDER_CANCELLED
                    | ORDER_ADVANCING;
        return;
    }
    // After a marked clear just the cancelled steps go, so steps added since the mark survive. If
    // A and B were marked and C was appended later, C becomes the head.
    if (m_uFlags & LIST_CLEAR_PENDING) {
        AIOrder** link = &m_pHead;
        while (*link) {
            AIOrder* step = *link;
            if (step->m_uFlags & ORDER_CANCELLED) {
                *link = step->m_pNext;
                // Cut first, or FreeOrder would free the steps that follow as well.
                step->m_pNext = nullptr;
                FreeOrder(step);
            } else {
                link = &step->m_pNext;
            }
        }
    } else {
        FreeChain(m_pHead, &AIOrder::m_pNext);
        m_pHead = nullptr;
    }
    // The current step may have been freed; with none set, a list that still has steps begins
    // again at its head.
    m_pCurrent = nullptr;
    m_uFlags &= ~0x1Fu;
}

namespace {

// A copy of one step: its orders in sibling order. Strike orders are not
// copied (see CopyOrder); a step left with nothing is no step.
AIOrder* CopyStep(const AIOrder* step)
{
    AIOrder* first = nullptr;
    for (const AIOrder* o = step; o; o = o->m_pSibling) {
        AIOrder* pNew = CopyOrder(o);
        if (!pNew) {
            // A missing copy is accepted for a strike order alone, and the rest of its step is
            // still copied.
            if (o->m_eOrder != ORDER_KIND_STRIKE)
                FatalError(-1, "!pNew", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
            LogPrintf("Strike order not copied\n");
            continue;
        }
        if (!first)
            first = pNew;
        else
            first->AppendSibling(pNew);
    }
    return first;
}

AIOrder* CopyChain(const AIOrder* head)
{
    // Standing and setting orders are linked by sibling just as the orders of a step are, so the
    // same copy serves.
    return CopyStep(head);
}

// Writes the number of orders ahead of them, which LoadSiblings needs to know where the chain
// ends. An empty chain is a single 0.
int SaveChain(PFile* file, const AIOrder* head)
{
    int count = 0;
    for (const AIOrder* o = head; o; o = o->m_pSibling)
        ++count;
    int n = WriteBigEndian32(file, count);
    for (const AIOrder* o = head; o; o = o->m_pSibling)
        n += SaveOrder(file, o);
    return n;
}

// Reads count orders and chains them by sibling; -1 for a damaged block.
int LoadSiblings(PFile* file, int32_t count, AIOrder** head)
{
    *head = nullptr;
    // Bounds the count at one order per 4 bytes left, so a damaged number cannot start a huge
    // loop: with 40 bytes left, 11 orders are refused.
    if (count < 0 || (uint32_t)count > StateBytesLeft(file) / 4) {
        STATE_READ_FAULT(file, "order count");
        return -1;
    }
    int n = 0;
    for (int32_t i = 0; i < count && !StateReadFailed(file); ++i) {
        int m = 0;
        AIOrder* o = LoadOrder(file, &m);
        n += m;
        // An order that yields null without a read fault is left out, so the chain can be shorter
        // than the count.
        if (!o)
            continue;
        if (!*head)
            *head = o;
        else
            (*head)->AppendSibling(o);
    }
    // A fault can come up partway through, so the orders read so far are freed and the caller gets
    // no partial chain.
    if (StateReadFailed(file)) {
        FreeChain(*head, &AIOrder::m_pSibling);
        *head = nullptr;
        return -1;
    }
    return n;
}

int LoadChain(PFile* file, AIOrder** head)
{
    int32_t count = 0;
    const int n = ReadBigEndian(file, &count);
    const int m = LoadSiblings(file, count, head);
    return m < 0 ? -1 : n + m;
}

} // namespace

// Replaces the contents with copies and finds the matching current step on the way. If that step
// held nothing but strike orders it is dropped, and the copy has no current step.
void AIOrderList::CopyFrom(const AIOrderList& list)
{
    if (&list == this)
        return;
    FreeChain(m_pHead, &AIOrder::m_pNext);
    m_pHead = m_pCurrent = nullptr;
    m_uFlags = list.m_uFlags;
    for (const AIOrder* s = list.m_pHead; s; s = s->m_pNext) {
        AIOrder* step = CopyStep(s);
        if (!step)
            continue;
        AppendStep(step);
        if (s == list.m_pCurrent)
            m_pCurrent = step;
    }
}

// The current step is stored as its position, since a pointer would mean nothing after loading; -1
// stands for none.
int AIOrderList::Save(PFile* file) const
{
    int index = -1, steps = 0;
    for (const AIOrder* s = m_pHead; s; s = s->m_pNext, ++steps)
        if (s == m_pCurrent)
            index = steps;
    int n = WriteBigEndian32(file, m_uFlags);
    n += WriteBigEndian32(file, steps);
    n += WriteBigEndian32(file, index);
    for (const AIOrder* s = m_pHead; s; s = s->m_pNext)
        n += SaveChain(file, s);
    return n;
}

int AIOrderList::Load(PFile* file)
{
    FreeChain(m_pHead, &AIOrder::m_pNext);
    m_pHead = m_pCurrent = nullptr;
    uint32_t flags = 0;
    int32_t steps = 0, index = -1;
    int n = ReadBigEndian(file, &flags);
    n += ReadBigEndian(file, &steps);
    n += ReadBigEndian(file, &index);
    // The index may be -1 or a position below the step count. With 3 steps, -1 to 2 pass and 3 is
    // refused.
    if (steps < 0 || (uint32_t)steps > StateBytesLeft(file) / 4 || index < -1 || index >= steps) {
        STATE_READ_FAULT(file, "order list");
        return -1;
    }
    for (int32_t i = 0; i < steps; ++i) {
        int32_t count = 0;
        n += ReadBigEndian(file, &count);
        AIOrder* step = nullptr;
        const int m = LoadSiblings(file, count, &step);
        if (m < 0) {
            FreeChain(m_pHead, &AIOrder::m_pNext);
            m_pHead = m_pCurrent = nullptr;
            return -1;
        }
        n += m;
        // A step of orders that did not survive the stream is no step.
        if (!step)
            continue;
        AppendStep(step);
        // Compares the saved position, not the place in the new list. If step 1 of 3 is dropped, a
        // saved index of 2 still finds the last step.
        if (i == index)
            m_pCurrent = step;
    }
    // Taken over once every step has loaded, so a failed load does not bring in the saved flags.
    m_uFlags = flags;
    return n;
}

// ---------------------------------------------------------------- AIOrderSet

AIOrderSet::~AIOrderSet()
{
    FreeChain(m_pStanding, &AIOrder::m_pSibling);
    FreeChain(m_pSetting, &AIOrder::m_pSibling);
}

// 1 is the main list and 2 the interrupt list. Any other number takes nothing, and the order stays
// with the caller.
void AIOrderSet::Add(int which, AIOrder* order)
{
    if (which == 1)
        m_main.AppendStep(order);
    else if (which == 2)
        m_interrupt.AppendStep(order);
}

void AIOrderSet::AddSibling(AIOrder* step, AIOrder* order)
{
    if (step && order)
        step->AppendSibling(order);
}

// Puts the order in front and overwrites its sibling link, so it must be passed singly. Of two
// orders of one kind, FindStanding returns the one added later.
void AIOrderSet::AddStanding(AIOrder* order)
{
    if (!order)
        return;
    order->m_pSibling = m_pStanding;
    m_pStanding = order;
}

void AIOrderSet::AddSetting(AIOrder* order)
{
    if (!order)
        return;
    order->m_pSibling = m_pSetting;
    m_pSetting = order;
}

AIOrder* AIOrderSet::FindStanding(uint32_t kind) const
{
    for (AIOrder* o = m_pStanding; o; o = o->m_pSibling)
        if (o->m_eOrder == kind)
            return o;
    return nullptr;
}

AIOrder* AIOrderSet::FindSetting(uint32_t kind) const
{
    for (AIOrder* o = m_pSetting; o; o = o->m_pSibling)
        if (o->m_eOrder == kind)
            return o;
    return nullptr;
}

// Does nothing for null or for an order that is not in the chain. The sibling link is cut before
// freeing, or the standing orders behind this one would go with it.
void AIOrderSet::RemoveStanding(AIOrder* order)
{
    for (AIOrder** link = &m_pStanding; *link; link = &(*link)->m_pSibling)
        if (*link == order) {
            *link = order->m_pSibling;
            order->m_pSibling = nullptr;
            FreeOrder(order);
            return;
        }
}

// Removes one order, the latest added of that kind; older ones stay.
void AIOrderSet::RemoveStandingKind(uint32_t kind)
{
    RemoveStanding(FindStanding(kind));
}

AIOrder* AIOrderSet::FindInCurrentStep(uint32_t kind)
{
    // Reads the current step directly, so a step on hold is searched too, although Current would
    // answer null.
    AIOrder* step = (m_uState & SET_INTERRUPT_RUNNING) ? m_interrupt.m_pCurrent : m_main.m_pCurrent;
    if (!step)
        return nullptr;
    if (step->m_eOrder == kind)
        return step;
    return AIOrder::FindSibling(kind, step);
}

void AIOrderSet::Clear(int which, bool now)
{
    if (which == 1) {
        m_main.Clear(now);
    } else if (which == 2) {
        m_nSuggestion = 0;
        // The main list is told to restart its current step, because the interruption broke into
        // it.
        m_main.m_uFlags |= AIOrderList::LIST_REWIND;
        m_interrupt.Clear(now);
    }
}

// Pending interrupt orders come before the main list. Until NextStep has begun the interrupt list,
// the answer is null even though orders are waiting.
AIOrder* AIOrderSet::CurrentStep()
{
    if (m_interrupt.HasPending()) {
        m_uState |= SET_INTERRUPT_RUNNING;
        return m_interrupt.Current();
    }
    AIOrder* step = m_main.Current();
    if (!step && (m_main.m_uFlags & AIOrderList::LIST_ENDED))
        m_uState |= SET_MAIN_ENDED;
    return step;
}

AIOrder* AIOrderSet::NextStep()
{
    // Noted up front because Clear below empties the interrupt list, and the choice between
    // continuing and restarting the main list depends on it.
    const bool hadInterrupt = m_interrupt.HasPending();
    if (hadInterrupt) {
        if (AIOrder* step = m_interrupt.NextStep()) {
            m_uState |= SET_INTERRUPT_RUNNING;
            return step;
        }
        m_interrupt.Clear(true);
    }
    m_uState &= ~SET_INTERRUPT_RUNNING;
    if (!hadInterrupt)
        return m_main.NextStep();
    // Back from an interruption: the main list's step starts again.
    if (m_main.m_pCurrent) {
        // Rewind leaves the hold set, so although the step is returned here, the next NextStep
        // call returns the same one again.
        m_main.Rewind();
        return m_main.m_pCurrent;
    }
    return m_main.NextStep();
}

int AIOrderSet::Save(PFile* file) const
{
    int n = WriteBigEndian32(file, m_uState);
    n += WriteBigEndian32(file, m_nSuggestion);
    n += m_main.Save(file);
    n += m_interrupt.Save(file);
    n += SaveChain(file, m_pStanding);
    n += SaveChain(file, m_pSetting);
    return n;
}

int AIOrderSet::Load(PFile* file)
{
    // Zeroed first so that no clear is pending; otherwise Clear(true) would spare steps that were
    // not cancelled.
    m_main.m_uFlags = m_interrupt.m_uFlags = 0;
    m_main.Clear(true);
    m_interrupt.Clear(true);
    FreeChain(m_pStanding, &AIOrder::m_pSibling);
    FreeChain(m_pSetting, &AIOrder::m_pSibling);
    m_pStanding = m_pSetting = nullptr;
    int n = ReadBigEndian(file, &m_uState);
    n += ReadBigEndian(file, &m_nSuggestion);
    // Each part is read only if the one before it succeeded, since the stream position means
    // nothing after a fault. The size of the last part is added at the return.
    int m = m_main.Load(file);
    if (m >= 0) {
        n += m;
        m = m_interrupt.Load(file);
    }
    if (m >= 0) {
        n += m;
        m = LoadChain(file, &m_pStanding);
    }
    if (m >= 0) {
        n += m;
        m = LoadChain(file, &m_pSetting);
    }
    // Drops the parts that did load, so a damaged block leaves no orders from one list without the
    // others.
    if (m < 0) {
        m_main.m_uFlags = m_interrupt.m_uFlags = 0;
        m_main.Clear(true);
        m_interrupt.Clear(true);
        FreeChain(m_pStanding, &AIOrder::m_pSibling);
        FreeChain(m_pSetting, &AIOrder::m_pSibling);
        m_pStanding = m_pSetting = nullptr;
        return -1;
    }
    return n + m;
}

void AIOrderSet::CopyFrom(const AIOrderSet& set)
{
    // Without this test the chains would be freed below and then copied from freed memory.
    if (&set == this)
        return;
    m_main.CopyFrom(set.m_main);
    m_interrupt.CopyFrom(set.m_interrupt);
    FreeChain(m_pStanding, &AIOrder::m_pSibling);
    FreeChain(m_pSetting, &AIOrder::m_pSibling);
    m_pStanding = CopyChain(set.m_pStanding);
    m_pSetting = CopyChain(set.m_pSetting);
    m_nSuggestion = set.m_nSuggestion;
    m_uState = set.m_uState;
}

// ---------------------------------------------------------------- list nodes

void AIListNode::DeleteChain()
{
    // Deletes the nodes after this one and keeps this one with its links cleared. The loop reads
    // each successor before the delete and needs no recursion for a long chain.
    AIListNode* n = m_pNext;
    while (n) {
        AIListNode* next = n->m_pNext;
        n->ClearLinks();
        delete n;
        n = next;
    }
    ClearLinks();
}

bool AIListNode::Append(AIListNode* node)
{
    AIListNode* n = this;
    while (n->m_pNext)
        n = n->m_pNext;
    n->m_pNext = node;
    return true;
}

// Deletes both branches below this node but not the node itself. The links must form a tree: a
// node reached by two paths would be deleted twice.
void AIListNode2::DeleteAll()
{
    if (m_pFirst)
        m_pFirst->DeleteAll();
    if (m_pSecond)
        m_pSecond->DeleteAll();
    delete m_pFirst;
    delete m_pSecond;
    ClearLinks();
}

// As with SetNext, a forced replacement does not free the old node.
bool AIListNode2::SetSecond(AIListNode2* node, bool force)
{
    if (m_pSecond && !force)
        return false;
    m_pSecond = node;
    return true;
}

void AIListNode2::AppendFirst(AIListNode2* node)
{
    AIListNode2* n = this;
    while (n->m_pFirst)
        n = n->m_pFirst;
    n->m_pFirst = node;
}

// ---------------------------------------------------------------- ammunition

bool AIAmmoEntry::Commit(int32_t n)
{
    if (n == 0)
        return false;
    // Commitments stay between 0 and rounds plus reserve, and the 64-bit sums cannot overflow.
    // With 10 rounds, 5 in reserve and 12 committed, Commit(3) gives 15 and true; Commit(4) also
    // stops at 15 but returns false, and Commit(-20) stops at 0 with false. So false can still
    // mean that the number changed.
    const int64_t limit = (int64_t)m_nRounds + m_nReserve;
    const int64_t want = (int64_t)m_nCommitted + n;
    if (n > 0) {
        if (want > limit) {
            m_nCommitted = (int32_t)limit;
            return false;
        }
    } else if (want < 0) {
        m_nCommitted = 0;
        return false;
    }
    m_nCommitted = (int32_t)want;
    return true;
}
