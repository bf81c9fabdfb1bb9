#pragma once

#include <cstdint>

class PFile;
class SContact;

// Order flags.
enum : uint32_t {
    ORDER_STARTED = 0x1,
    ORDER_ADVANCING = 0x2,
    ORDER_FINISH = 0x4,
    ORDER_DONE = 0x8,
    ORDER_HELD = 0x10,
    ORDER_WAYPOINT_MARK1 = 0x1000,
    ORDER_WAYPOINT_MARK2 = 0x4000,
    ORDER_OWNS_VALUE1 = 0x10000,
    ORDER_AUTO_COMPLETE = 0x40000,
    ORDER_TIME_LIMITED = 0x80000,
    ORDER_CANCELLED = 0x100000,
};

// Actors of an order (who carries it out).
enum : uint32_t {
    ACTOR_SELF = 0x80000000u,
    ACTOR_GROUPS = 0x40000000u,
    ACTOR_ODD = 0x800000u,
    ACTOR_EVEN = 0x400000u,
};

// Order kinds with classes of their own.
enum : uint32_t {
    ORDER_KIND_WAYPOINT = 1,
    ORDER_KIND_KEY_VALUE = 219,
    ORDER_KIND_ROE = 1500,
    ORDER_KIND_UNIT_INFO = 1501,
    ORDER_KIND_PICKET_LINE = 1502,
    ORDER_KIND_LOITER = 1503,
    ORDER_KIND_1504 = 1504,
};

// One order of a commander: a kind, three values, two times and flags. Orders
// link three ways: siblings run together as one step, the first order of a
// step points to the first order of the next step, and children hang under
// an order (the legs of a planned route). Values hold floats as their bit
// patterns, integers, or (value 1 only, flag ORDER_OWNS_VALUE1) a block from
// malloc that the order frees.
class AIOrder
{
public:
    AIOrder() { Reset(); }
    AIOrder(const AIOrder&) = delete;
    AIOrder& operator=(const AIOrder&) = delete;
    virtual ~AIOrder() = default;

    // Every value and link to 0, actors SELF, flags ORDER_AUTO_COMPLETE.
    virtual void Reset();
    // Frees the siblings, the later steps and the children with their own
    // trees, and value 1 when owned; then resets this order (which the
    // caller still frees).
    virtual void DeleteTree();

    void DeleteChildren();
    // Ready to start again: the flags lose started to held; a waypoint also
    // drops its planned legs.
    void ResetOrder();
    void AppendSibling(AIOrder* order);
    void AppendNext(AIOrder* order);
    bool SetNext(AIOrder* order, bool force);
    void AppendChild(AIOrder* order);
    AIOrder* FirstPendingChild() const;
    int CountChildren() const;
    // Finds a kind among the orders after head: head's siblings, then each
    // later step with its siblings.
    static AIOrder* FindInTree(uint32_t kind, AIOrder* head);
    // Finds a kind among the siblings after order.
    static AIOrder* FindSibling(uint32_t kind, AIOrder* order);

    float GetFloat1() const;
    float GetFloat2() const;
    float GetFloat3() const;
    void SetFloat1(float v);
    void SetFloat2(float v);
    void SetFloat3(float v);

    intptr_t m_nValue1;
    intptr_t m_nValue2;
    intptr_t m_nValue3;
    uint32_t m_uActors;
    float m_fStartTime;
    float m_fTimeLimit;
    uint32_t m_uFlags;
    uint32_t m_eOrder;
    AIOrder* m_pChild;
    AIOrder* m_pSibling;
    AIOrder* m_pNext;
};

// Rules of engagement: target class, engagement, objective, speed mode and
// initiative (keyword codes; 0 unset).
class AIOrderROE : public AIOrder
{
public:
    AIOrderROE() { m_eOrder = ORDER_KIND_ROE; }
    void Reset() override;
    // Weight of a tactical contact kind under the order's target class.
    float RulesWeight(int contactKind, int rulesCase) const;

    uint32_t m_uTargetClass = 0;
    uint32_t m_uEngagement = 0;
    uint32_t m_uObjective = 0;
    uint32_t m_uSpeedMode = 0;
    uint32_t m_uInitiative = 0;
};

// Information about a unit of a group (a formation station among others).
class AIOrderUnitInfo : public AIOrder
{
public:
    AIOrderUnitInfo() { m_eOrder = ORDER_KIND_UNIT_INFO; }
    void Reset() override;
    int32_t m_aExtra[6] = { 0, 0, 0, 0, 0, 3 };
};

class AIOrderLoiter : public AIOrder
{
public:
    AIOrderLoiter() { m_eOrder = ORDER_KIND_LOITER; }
    void Reset() override;
    int32_t m_aExtra[5] = {};
};

// A line of pickets: four float words.
class AIOrderPicketLine : public AIOrder
{
public:
    AIOrderPicketLine() { m_eOrder = ORDER_KIND_PICKET_LINE; }
    void Reset() override;
    float m_aExtra[4] = {};
};

class AIOrder1504 : public AIOrder
{
public:
    AIOrder1504() { m_eOrder = ORDER_KIND_1504; }
    void Reset() override;
    int32_t m_aExtra[2] = {};
};

// Up to four keys with their values; a fifth key is dropped.
class AIOrderKeyValue : public AIOrder
{
public:
    AIOrderKeyValue();
    void Reset() override;
    void SetValue(int32_t key, int32_t value);
    // False when the key is not held.
    bool GetValue(int32_t key, int32_t* value) const;
    int32_t m_aKeys[4];
    int32_t m_aValues[4];
};

// Target class of a plot contact from what is known of its category and
// type: 0 none, then CAPITAL 1 to AIRCRAFT 7 as the target-class keywords.
int GetTargetClass(SContact* contact);
// The same from the known category and type codes and their knowledge levels.
int GetTargetClass(uint32_t category, int categoryLevel, uint32_t type, int typeLevel);

// One chain of steps with a cursor on the current step.
class AIOrderList
{
public:
    enum : uint32_t {
        LIST_STARTED = 0x2,
        LIST_ENDED = 0x4,
        LIST_CLEAR_PENDING = 0x10,
        LIST_REWIND = 0x20,
        LIST_HOLD = 0x40,
    };

    AIOrderList() = default;
    AIOrderList(const AIOrderList&) = delete;
    AIOrderList& operator=(const AIOrderList&) = delete;
    ~AIOrderList();

    void AppendStep(AIOrder* order);
    AIOrder* NextStep();
    AIOrder* Current();
    void Rewind();
    int CountSteps() const;
    AIOrder* StepAt(int index) const;
    AIOrder* PendingStepAt(int index) const;
    bool JumpTo(int index, bool reset);
    bool HasPending() const;
    void Clear(bool now);
    // A deep copy; the cursor is copied by position.
    void CopyFrom(const AIOrderList& list);
    int Save(PFile* file) const;
    // Bytes read; -1 for a damaged block (the list is then empty).
    int Load(PFile* file);

    AIOrder* GetHead() const { return m_pHead; }
    AIOrder* GetCursor() const { return m_pCurrent; }
    uint32_t GetFlags() const { return m_uFlags; }

    AIOrder* m_pHead = nullptr;
    AIOrder* m_pCurrent = nullptr;
    uint32_t m_uFlags = 0;
};

// What a commander carries: the main list, an interrupt list that runs ahead
// of it while it has work, standing orders checked every update and setting
// orders (rules of engagement and the like), chained by sibling.
class AIOrderSet
{
public:
    enum : uint32_t {
        SET_INTERRUPT_RUNNING = 0x1,
        SET_MAIN_ENDED = 0x2,
    };

    AIOrderSet() = default;
    AIOrderSet(const AIOrderSet&) = delete;
    AIOrderSet& operator=(const AIOrderSet&) = delete;
    ~AIOrderSet();

    void Add(int which, AIOrder* order);
    void AddSibling(AIOrder* step, AIOrder* order);
    void AddStanding(AIOrder* order);
    void AddSetting(AIOrder* order);
    AIOrder* FindStanding(uint32_t kind) const;
    AIOrder* FindSetting(uint32_t kind) const;
    void RemoveStanding(AIOrder* order);
    void RemoveStandingKind(uint32_t kind);
    AIOrder* FindInCurrentStep(uint32_t kind);
    void Clear(int which, bool now);
    AIOrder* CurrentStep();
    AIOrder* NextStep();
    int Save(PFile* file) const;
    // Bytes read; -1 for a damaged block.
    int Load(PFile* file);
    void CopyFrom(const AIOrderSet& set);

    AIOrderList m_main;
    AIOrderList m_interrupt;
    AIOrder* m_pStanding = nullptr;
    AIOrder* m_pSetting = nullptr;
    int32_t m_nSuggestion = 0;
    uint32_t m_uState = 0;
};

// A record in a one-way chain (doctrine records, tactical contacts, weapon
// lists).
class AIListNode
{
public:
    AIListNode() = default;
    AIListNode(const AIListNode&) = delete;
    AIListNode& operator=(const AIListNode&) = delete;
    virtual ~AIListNode() = default;
    virtual void ClearLinks() { m_pNext = nullptr; }
    // Frees every node after this one.
    virtual void DeleteChain();
    bool Append(AIListNode* node);
    AIListNode* m_pNext = nullptr;
};

// A record with two links; DeleteAll frees everything reachable through both.
class AIListNode2
{
public:
    AIListNode2() = default;
    AIListNode2(const AIListNode2&) = delete;
    AIListNode2& operator=(const AIListNode2&) = delete;
    virtual ~AIListNode2() = default;
    virtual void ClearLinks()
    {
        m_pFirst = nullptr;
        m_pSecond = nullptr;
    }
    virtual void DeleteAll();
    bool SetSecond(AIListNode2* node, bool force);
    void AppendFirst(AIListNode2* node);
    AIListNode2* m_pFirst = nullptr;
    AIListNode2* m_pSecond = nullptr;
};

// Rounds of one ammunition type, with those already committed to attacks.
class AIAmmoEntry : public AIListNode
{
public:
    // Commits n more rounds (or releases -n), kept within 0 and rounds +
    // reserve; false when n is 0 or the result had to be held at a bound.
    bool Commit(int32_t n);

    uint32_t m_uAmmoType = 0;
    int32_t m_nRounds = 0;
    int32_t m_nReserve = 0;
    int32_t m_nSpare = 0;
    int32_t m_nCommitted = 0;
};
