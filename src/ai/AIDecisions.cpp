/*
 * Keeps a doctrine as linked lists, chooses a response from it and stores it in a big-endian
 * cache. AIDecisions owns the action chains and the situations; a situation owns its responses and
 * a response its prerequisites, but a response merely points into the chains. Decide finds the
 * situation by trigger and composition, scores its responses and hands back the chain of the best
 * one. Saving writes a chain's name in place of the pointer, so chains must be loaded before
 * situations. The loaders report damage through the file, whose failed state stops the loops above
 * them.
 */
#include "ai/AIDecisions.h"

#include "ai/AIOrder.h"
#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// Smallest cache forms, for checking counts against the bytes left.
constexpr uint32_t MIN_ACTION_BYTES = 20;
// An action takes four 32-bit fields and a name length, 20 bytes; a chain adds its action count,
// so the smallest is 24.
constexpr uint32_t MIN_CHAIN_BYTES = 4 + MIN_ACTION_BYTES;
// Duration and marker, the form of a response without a chain.
constexpr uint32_t MIN_RESPONSE_BYTES = 8;
// Trigger, composition count and response count, with both lists empty.
constexpr uint32_t MIN_SITUATION_BYTES = 12;

[[noreturn]] void OutOfMemory(const char* check)
{
    FatalError(-1, check, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

// A name in the cache: its length, then its bytes without terminator.
int SaveName(PFile* file, const char* name)
{
    const uint32_t length = name ? (uint32_t)std::strlen(name) : 0;
    int n = WriteBigEndian32(file, length);
    if (length)
        n += WriteStateBytes(file, name, (int)length);
    return n;
}

// Reads a name into a buffer of DOCTRINE_NAME_LENGTH + 1; a length past
// the limit or the bytes left, or a name with a zero byte inside, is damage.
int LoadName(PFile* file, char* out, bool* damaged)
{
    uint32_t length = 0;
    int n = ReadBigEndian(file, &length);
    out[0] = '\0';
    // Checked before the read, because out has room for 63 characters and the terminator and the
    // length comes straight from the file.
    if (length > (uint32_t)DOCTRINE_NAME_LENGTH || length > StateBytesLeft(file)) {
        *damaged = true;
        return n;
    }
    n += ReadStateBytes(file, out, (int)length);
    out[length] = '\0';
    if (std::strlen(out) != length)
        *damaged = true;
    return n;
}

// Refuses a count before the caller loops over it or fills an array. The product is taken in 64
// bits so that a huge count cannot wrap: 3 responses of at least 8 bytes need 24, so with 20 bytes
// left they are refused.
bool CountFits(PFile* file, uint32_t count, uint32_t limit, uint32_t minBytes)
{
    return count <= limit && (uint64_t)count * minBytes <= StateBytesLeft(file);
}

} // namespace

// ---- Actions ---------------------------------------------------------------

void AIDoctrineAction::ClearLinks()
{
    m_pNext = nullptr;
    m_pNextChain = nullptr;
}

// Walks the chain in a loop and leaves this action alive for the caller to delete. m_pNextChain
// stays as it is, so a caller that still needs the next chain must read it before deleting the
// head.
void AIDoctrineAction::DestroyChain()
{
    AIDoctrineAction* a = m_pNext;
    m_pNext = nullptr;
    while (a) {
        AIDoctrineAction* next = a->m_pNext;
        a->ClearLinks();
        delete a;
        a = next;
    }
}

AIDoctrineAction::~AIDoctrineAction()
{
    std::free(m_pszName);
}

bool AIDoctrineAction::SetName(const char* text)
{
    if (!text || !text[0])
        return false;
    char* copy = strdup(text);
    if (!copy)
        return false;
    // The old name is freed after the copy succeeds, so a failed call keeps it and text may even
    // be the current name.
    std::free(m_pszName);
    m_pszName = copy;
    return true;
}

int AIDoctrineAction::Save(PFile* file)
{
    // Load reads the fields in this same order, with parameter 2 ahead of the actors; a change to
    // one must be made in both.
    int n = WriteBigEndian32(file, m_uKind);
    n += WriteBigEndian32(file, m_nParam2);
    n += WriteBigEndian32(file, m_uActors);
    n += WriteBigEndian32(file, m_nParam1);
    return n + SaveName(file, m_pszName);
}

int AIDoctrineAction::Load(PFile* file)
{
    int n = ReadBigEndian(file, &m_uKind);
    n += ReadBigEndian(file, &m_nParam2);
    n += ReadBigEndian(file, &m_uActors);
    n += ReadBigEndian(file, &m_nParam1);
    char name[DOCTRINE_NAME_LENGTH + 1];
    bool damaged = false;
    n += LoadName(file, name, &damaged);
    // By now the four numbers are overwritten while the old name is still in place. The caller
    // learns of the damage from the file's state, not from the returned byte count.
    if (damaged) {
        STATE_READ_FAULT(file, "doctrine action name");
        return n;
    }
    std::free(m_pszName);
    m_pszName = nullptr;
    if (name[0] && !SetName(name))
        OutOfMemory("(p==NULL)");
    return n;
}

// ---- Responses -------------------------------------------------------------

void AIDoctrineResponse::ClearLink()
{
    m_pNext = nullptr;
}

void AIDoctrineResponse::DestroyRest()
{
    AIDoctrineResponse* r = m_pNext;
    m_pNext = nullptr;
    while (r) {
        AIDoctrineResponse* next = r->m_pNext;
        r->ClearLink();
        delete r;
        r = next;
    }
}

AIDoctrineResponse::~AIDoctrineResponse()
{
    // Frees the prerequisites but not m_pChain, which belongs to AIDecisions and may be shared
    // with other responses.
    while (m_pPrereqs) {
        AIDoctrinePrereq* p = m_pPrereqs;
        m_pPrereqs = p->m_pNext;
        delete p;
    }
}

int AIDoctrineResponse::Save(PFile* file)
{
    int n = WriteBigEndian32(file, m_nDuration);
    // The marker tells the two forms apart: 0xFFFFFFFF ends the record after 8 bytes, 0 announces
    // a name. Load refuses other values.
    if (!m_pChain)
        return n + WriteBigEndian32(file, 0xFFFFFFFFu);
    n += WriteBigEndian32(file, 0u);
    return n + SaveName(file, m_pChain->m_pszName);
}

int AIDoctrineResponse::Load(PFile* file, const AIDecisions& decisions)
{
    uint32_t marker = 0;
    int n = ReadBigEndian(file, &m_nDuration);
    n += ReadBigEndian(file, &marker);
    m_pChain = nullptr;
    if (marker == 0xFFFFFFFFu)
        return n;
    if (marker != 0) {
        STATE_READ_FAULT(file, "doctrine response marker");
        return n;
    }
    char name[DOCTRINE_NAME_LENGTH + 1];
    bool damaged = false;
    n += LoadName(file, name, &damaged);
    if (damaged) {
        STATE_READ_FAULT(file, "doctrine response name");
        return n;
    }
    // The result is not checked: a name without a chain leaves m_pChain null, and Decide then
    // returns false if this response is chosen.
    LinkAction(decisions, name);
    return n;
}

bool AIDoctrineResponse::LinkAction(const AIDecisions& decisions, const char* name)
{
    AIDoctrineAction* chain = decisions.FindActionChain(name);
    if (!chain)
        return false;
    m_pChain = chain;
    return true;
}

void AIDoctrineResponse::AddPrereq(int32_t weight, uint32_t kind, int32_t value)
{
    AIDoctrinePrereq* pNewPrereq = new (std::nothrow) AIDoctrinePrereq;
    if (!pNewPrereq)
        OutOfMemory("(pNewPrereq==NULL)");
    pNewPrereq->m_nWeight = weight;
    pNewPrereq->m_uKind = kind;
    pNewPrereq->m_nValue = value;
    // Walking the links themselves lets an empty list and a filled one be extended by the same
    // assignment, and keeps the prerequisites in the order they were added.
    AIDoctrinePrereq** tail = &m_pPrereqs;
    while (*tail)
        tail = &(*tail)->m_pNext;
    *tail = pNewPrereq;
}

int AIDoctrineResponse::CountPrereqs() const
{
    int count = 0;
    for (const AIDoctrinePrereq* p = m_pPrereqs; p; p = p->m_pNext)
        ++count;
    return count;
}

// ---- Situations ------------------------------------------------------------

void AIDoctrineSituation::ClearLink()
{
    m_pNext = nullptr;
}

void AIDoctrineSituation::DestroyRest()
{
    AIDoctrineSituation* s = m_pNext;
    m_pNext = nullptr;
    while (s) {
        AIDoctrineSituation* next = s->m_pNext;
        s->ClearLink();
        delete s;
        s = next;
    }
}

AIDoctrineSituation::~AIDoctrineSituation()
{
    std::free(m_pnCompositions);
    if (m_pResponses) {
        m_pResponses->DestroyRest();
        delete m_pResponses;
    }
}

bool AIDoctrineSituation::SetCompositions(const uint32_t* codes, int count)
{
    if (!codes || count < 1 || count > DOCTRINE_MAX_COMPOSITIONS)
        return false;
    // A refused call has returned before this, so it keeps the old list. The codes must not lie in
    // the current array, which is freed before the copy is made.
    std::free(m_pnCompositions);
    m_pnCompositions = (uint32_t*)std::malloc(sizeof(uint32_t) * (size_t)count);
    if (!m_pnCompositions)
        OutOfMemory("(m_pnCompositions==NULL)");
    std::memcpy(m_pnCompositions, codes, sizeof(uint32_t) * (size_t)count);
    m_nNumCompositions = count;
    return true;
}

bool AIDoctrineSituation::HasComposition(uint32_t code) const
{
    for (int i = 0; i < m_nNumCompositions; ++i)
        if (m_pnCompositions[i] == code)
            return true;
    return false;
}

AIDoctrineResponse* AIDoctrineSituation::AddResponse()
{
    AIDoctrineResponse* pNew = new (std::nothrow) AIDoctrineResponse;
    if (!pNew)
        OutOfMemory("(pNew==NULL)");
    // Appending keeps the order of the text or cache, which matters because Decide prefers the
    // earlier of two equal scores.
    AIDoctrineResponse** tail = &m_pResponses;
    while (*tail)
        tail = &(*tail)->m_pNext;
    *tail = pNew;
    // Save compares this count with the list's length, so a response linked in elsewhere must be
    // counted too.
    ++m_nNumActions;
    return pNew;
}

int AIDoctrineSituation::Save(PFile* file)
{
    int n = WriteBigEndian32(file, m_uTrigger);
    n += WriteBigEndian32(file, m_pnCompositions ? (uint32_t)m_nNumCompositions : 0u);
    for (int i = 0; m_pnCompositions && i < m_nNumCompositions; ++i)
        n += WriteBigEndian32(file, m_pnCompositions[i]);
    n += WriteBigEndian32(file, m_nNumActions);
    int nActStored = 0;
    for (AIDoctrineResponse* r = m_pResponses; r; r = r->m_pNext) {
        n += r->Save(file);
        ++nActStored;
    }
    // The count is written ahead of the responses, so a mismatch would make the reader take the
    // following bytes for the wrong fields. Stopping is preferred to leaving such a cache.
    if (nActStored != m_nNumActions)
        FatalError(-1, "nActStored != m_nNumActions", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return n;
}

int AIDoctrineSituation::Load(PFile* file, const AIDecisions& decisions)
{
    uint32_t count = 0;
    int n = ReadBigEndian(file, &m_uTrigger);
    n += ReadBigEndian(file, &count);
    // The limit also guards the fixed array below, which has room for 32 codes.
    if (!CountFits(file, count, DOCTRINE_MAX_COMPOSITIONS, 4)) {
        STATE_READ_FAULT(file, "doctrine composition count");
        return n;
    }
    uint32_t codes[DOCTRINE_MAX_COMPOSITIONS];
    for (uint32_t i = 0; i < count; ++i)
        n += ReadBigEndian(file, &codes[i]);
    // SetCompositions refuses a count of zero, so an empty list is left unset; HasComposition then
    // finds nothing and the situation matches no request.
    if (count > 0)
        SetCompositions(codes, (int)count);
    uint32_t responses = 0;
    n += ReadBigEndian(file, &responses);
    if (!CountFits(file, responses, DOCTRINE_MAX_RESPONSES, MIN_RESPONSE_BYTES)) {
        STATE_READ_FAULT(file, "doctrine response count");
        return n;
    }
    for (uint32_t i = 0; i < responses && !StateReadFailed(file); ++i)
        n += AddResponse()->Load(file, decisions);
    return n;
}

// ---- Decision tables -------------------------------------------------------

AIDecisions::~AIDecisions()
{
    Clear();
}

void AIDecisions::Clear()
{
    // Responses point into the chains, so the situations go first.
    if (m_pSituations) {
        // Deleting a situation does not follow its m_pNext, so the rest of the list has to go
        // before the head.
        m_pSituations->DestroyRest();
        delete m_pSituations;
        m_pSituations = nullptr;
    }
    while (m_pChains) {
        AIDoctrineAction* chain = m_pChains;
        // The link to the next chain sits in the head action and must be taken before that head is
        // deleted.
        m_pChains = chain->m_pNextChain;
        chain->DestroyChain();
        delete chain;
    }
}

int AIDecisions::CountChains() const
{
    int count = 0;
    for (const AIDoctrineAction* c = m_pChains; c; c = c->m_pNextChain)
        ++count;
    return count;
}

int AIDecisions::CountSituations() const
{
    int count = 0;
    for (const AIDoctrineSituation* s = m_pSituations; s; s = s->m_pNext)
        ++count;
    return count;
}

AIDoctrineAction* AIDecisions::FindActionChain(const char* name) const
{
    if (!name)
        return nullptr;
    // Any action's name in a chain matches, ignoring case, but the head is returned, so a response
    // runs the chain from its start. Of two chains with the same name the earlier one is found.
    for (AIDoctrineAction* chain = m_pChains; chain; chain = chain->m_pNextChain)
        for (const AIDoctrineAction* a = chain; a; a = a->m_pNext)
            if (a->m_pszName && strcasecmp(a->m_pszName, name) == 0)
                return chain;
    return nullptr;
}

AIDoctrineAction* AIDecisions::AddAction(
    AIDoctrineAction* chain, const char* name, uint32_t kind, uint32_t actors, int32_t param1, int32_t param2)
{
    // The tables own the action once it is linked; the caller gets a borrowed pointer. Null means
    // that memory ran out, and the lists are then unchanged.
    AIDoctrineAction* action = new (std::nothrow) AIDoctrineAction;
    if (!action)
        return nullptr;
    action->m_uKind = kind;
    action->m_uActors = actors;
    action->m_nParam1 = param1;
    action->m_nParam2 = param2;
    if (name && name[0] && !action->SetName(name)) {
        delete action;
        return nullptr;
    }
    if (chain) {
        AIDoctrineAction* last = chain;
        while (last->m_pNext)
            last = last->m_pNext;
        last->m_pNext = action;
        return action;
    }
    AIDoctrineAction** tail = &m_pChains;
    while (*tail)
        tail = &(*tail)->m_pNextChain;
    *tail = action;
    return action;
}

AIDoctrineSituation* AIDecisions::AddSituation(uint32_t trigger)
{
    AIDoctrineSituation* pNew = new (std::nothrow) AIDoctrineSituation;
    if (!pNew)
        OutOfMemory("(pNew==NULL)");
    pNew->m_uTrigger = trigger;
    AIDoctrineSituation** tail = &m_pSituations;
    while (*tail)
        tail = &(*tail)->m_pNext;
    *tail = pNew;
    return pNew;
}

namespace {

// Whether one prerequisite holds for this decision.
bool PrereqHolds(const AIDoctrinePrereq& p, int light, int range, const AIOrderROE* rules)
{
    switch (p.m_uKind) {
    case PREREQ_PROB:
        return p.m_nValue <= GetRandom() % 100;
    case PREREQ_DEFAULT:
        return true;
    case PREREQ_TARGETING:
        // Keyword values carry an offset per kind: a targeting value of 102 matches target class
        // 2, an engagement value of 122 matches engagement 2. Subtracting in 64 bits keeps extreme
        // values from a cache from overflowing. Without rules these kinds fail.
        return rules && (int64_t)rules->m_uTargetClass == (int64_t)p.m_nValue - 100;
    case PREREQ_ENGAGEMENT:
        return rules && (int64_t)rules->m_uEngagement == (int64_t)p.m_nValue - 120;
    case PREREQ_OBJECTIVES:
        return rules && (int64_t)rules->m_uObjective == (int64_t)p.m_nValue - 140;
    case PREREQ_MOVEMENT:
        return rules && (int64_t)rules->m_uSpeedMode == (int64_t)p.m_nValue - 160;
    case PREREQ_INITIATIVE:
        return rules && (int64_t)rules->m_uInitiative == (int64_t)p.m_nValue - 180;
    case PREREQ_LIGHT:
        return (light == 0 && p.m_nValue != 0) || (light != 0 && p.m_nValue == 0);
    case PREREQ_RANGE:
        return range != 0;
    default:
        return false;
    }
}

} // namespace

bool AIDecisions::Decide(AIDecisionRequest* request, const AIOrderROE* rules, AIDecisionResult* result)
{
    // This return comes before the two change fields are reset, so they keep the caller's values
    // here. On a false return result is left untouched as well.
    if (!m_pSituations || !m_pChains || !request)
        return false;
    request->nChangedAction = 0;
    request->nChangedSubAction = 0;
    AIDoctrineSituation* situation = m_pSituations;
    // The first situation with the right trigger and composition is final: if it has no responses,
    // later matches are not tried.
    while (situation
        && !(situation->m_uTrigger == request->uTrigger && situation->HasComposition(request->uComposition)))
        situation = situation->m_pNext;
    if (!situation || !situation->m_pResponses)
        return false;

    // A reading whose flag is not set counts as 0, which the prerequisites cannot tell from a
    // measured 0.
    const int light = (request->uConditions & AIDecisionRequest::LIGHT_VALID) ? request->byLight : 0;
    const int range = (request->uConditions & AIDecisionRequest::RANGE_VALID) ? request->byRange : 0;

    // The first response is the fallback when no score rises above 0. Scores of 0, 30 and 30
    // choose the second, as a tie does not replace the earlier one; scores of -10 and -5 keep the
    // first.
    AIDoctrineResponse* chosen = situation->m_pResponses;
    int32_t best = 0;
    for (AIDoctrineResponse* r = situation->m_pResponses; r; r = r->m_pNext) {
        int32_t score = 0;
        for (const AIDoctrinePrereq* p = r->m_pPrereqs; p; p = p->m_pNext)
            if (PrereqHolds(*p, light, range, rules))
                score = (int32_t)((uint32_t)score + (uint32_t)p->m_nWeight);
        r->m_nScore = score;
        if (score > best) {
            best = score;
            chosen = r;
        }
    }

    // Only the head's kind is tested, so a chain that begins with DOCTRINE_NO_ACTION means no
    // decision even when it won the scoring.
    if (!chosen->m_pChain || chosen->m_pChain->m_uKind == DOCTRINE_NO_ACTION)
        return false;
    // The request carries one value for each kind of change, so when a chain has several of a kind
    // the last one stands.
    for (const AIDoctrineAction* a = chosen->m_pChain; a; a = a->m_pNext) {
        if (a->m_uKind == DOCTRINE_CHANGE_ACTION)
            request->nChangedAction = a->m_nParam1;
        else if (a->m_uKind == DOCTRINE_CHANGE_SUBACTION)
            request->nChangedSubAction = a->m_nParam1;
    }
    if (result) {
        result->pChain = chosen->m_pChain;
        result->pResponse = chosen;
    }
    return true;
}

// ---- The cache -------------------------------------------------------------

int AIDecisions::Save(PFile* file)
{
    int n = AIObject::Save(file);
    n += WriteBigEndian32(file, m_uPosture);
    n += WriteBigEndian32(file, (uint32_t)CountChains());
    for (AIDoctrineAction* chain = m_pChains; chain; chain = chain->m_pNextChain) {
        uint32_t actions = 0;
        for (const AIDoctrineAction* a = chain; a; a = a->m_pNext)
            ++actions;
        n += WriteBigEndian32(file, actions);
        // Only the chain's first action carries the name in the cache.
        n += chain->Save(file);
        for (AIDoctrineAction* a = chain->m_pNext; a; a = a->m_pNext) {
            // The name is taken away while the action is saved, so that SaveName writes a zero
            // length, and then put back. The pointer is restored unchanged; nothing is copied or
            // freed.
            char* name = a->m_pszName;
            a->m_pszName = nullptr;
            n += a->Save(file);
            a->m_pszName = name;
        }
    }
    n += WriteBigEndian32(file, (uint32_t)CountSituations());
    for (AIDoctrineSituation* s = m_pSituations; s; s = s->m_pNext)
        n += s->Save(file);
    return n;
}

int AIDecisions::Load(PFile* file)
{
    Clear();
    int n = AIObject::Load(file);
    n += ReadBigEndian(file, &m_uPosture);
    uint32_t chains = 0;
    n += ReadBigEndian(file, &chains);
    if (!StateReadFailed(file) && !CountFits(file, chains, DOCTRINE_MAX_CHAINS, MIN_CHAIN_BYTES))
        STATE_READ_FAULT(file, "doctrine chain count");
    for (uint32_t c = 0; c < chains && !StateReadFailed(file); ++c) {
        uint32_t actions = 0;
        n += ReadBigEndian(file, &actions);
        // A chain without actions has no head to hold its name or its link, so a zero count is
        // treated as damage.
        if (actions == 0 || !CountFits(file, actions, DOCTRINE_MAX_CHAIN_ACTIONS, MIN_ACTION_BYTES)) {
            STATE_READ_FAULT(file, "doctrine action count");
            break;
        }
        AIDoctrineAction* chain = nullptr;
        for (uint32_t i = 0; i < actions && !StateReadFailed(file); ++i) {
            // With chain still null this starts a new chain; later passes append to it. The action
            // is linked before it is read, so Clear frees it if the read fails.
            AIDoctrineAction* a = AddAction(chain, nullptr, 0, 0, 0, 0);
            if (!a)
                OutOfMemory("(p==NULL)");
            n += a->Load(file);
            // Only a chain's first action carries a name in the cache, and
            // responses find their chains by it.
            if (chain) {
                std::free(a->m_pszName);
                a->m_pszName = nullptr;
            } else {
                chain = a;
            }
        }
    }
    uint32_t situations = 0;
    if (!StateReadFailed(file)) {
        n += ReadBigEndian(file, &situations);
        if (!CountFits(file, situations, DOCTRINE_MAX_SITUATIONS, MIN_SITUATION_BYTES))
            STATE_READ_FAULT(file, "doctrine situation count");
    }
    // The chains are complete by now, which the responses need to find theirs by name.
    for (uint32_t s = 0; s < situations && !StateReadFailed(file); ++s)
        n += AddSituation(0)->Load(file, *this);
    // A half-read doctrine is not kept: any failure so far, whichever loader reported it, empties
    // the tables.
    if (StateReadFailed(file)) {
        Clear();
        return -1;
    }
    return n;
}
