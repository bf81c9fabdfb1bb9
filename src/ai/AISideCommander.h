#pragma once

#include "ai/AICommander.h"
#include "ai/AIDecisions.h"
#include "ai/AITacBase.h"
#include "ai/AITimer.h"
#include "world/SGeoPosition.h"

#include <cstdint>

// A contact report from a group commander to its side (also the parameter of
// the report messages). Its kind is the message id of the report kind.
struct AIContactReport
{
    uint32_t uKind = 0;
    int32_t nGroupId = 0;
    int32_t nSide = 0;
    int32_t nSpare = 0;
    SGeoPosition position;
    int32_t aData[2] = { 0, 0 };
    float fTime = 0.0f;
};

// What a group commander tells its side about the report it follows up: the
// vessel group commanders provide it.
class AIReportFollower
{
public:
    virtual ~AIReportFollower() = default;
    // The packed id of the group being investigated, -1 for none.
    virtual int32_t GetInvestigatedGroupId() const = 0;
};

// Class codes of the group commanders a report may go to.
enum : uint32_t {
    AICLASS_DES_RON = 26,
    AICLASS_DES_DIV = 27,
    AICLASS_CRUISER_DIV = 28,
    AICLASS_BATTLE_GROUP = 29,
    AICLASS_TASK_GROUP = 30,
    AICLASS_TASK_FORCE = 35,
    AICLASS_PATROL_GROUP = 37,
};

// The top of a side's AI: it keeps the side's doctrine and bases, hands
// contact reports to the nearest free group that can follow them up and
// relays messages among the groups' commanders.
class AISideCommander : public AICommander
{
public:
    static constexpr int REPORT_SLOTS = 8;
    static constexpr int BASE_MAX = 128;
    static constexpr uint32_t REPORT_BYTES = 44;
    // Reports farther than this from every free group go unanswered.
    static constexpr double REPORT_RANGE = 100000.0;

    AISideCommander();
    AISideCommander(const AISideCommander&) = delete;
    AISideCommander& operator=(const AISideCommander&) = delete;
    ~AISideCommander() override;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    void MarkPlayerBases() override;
    bool Decide(AIDecisionRequest* request, const AIOrderROE* rules, AIDecisionResult* result) override;
    uint32_t GetPosture() override;
    const char* GetName() override { return "Admiral"; }

    virtual bool LoadDoctrine(UProfile* profile, const char* section, int32_t side, bool flag);

    void SetBaseUnit(int32_t number, SUnit* unit);
    // Asks each base in turn for support of the kind (4116 any group, 4117
    // air support, 4118 resupply); true at the first that sends a group.
    bool RequestBaseSupport(SUnit* requester, int32_t kind, intptr_t arg);
    AIContactReport* FindReport(uint32_t kind, int32_t groupId);
    bool AddReport(const AIContactReport* report);

    AIDecisions& GetDecisions() { return m_decisions; }
    AITacBase& GetBase(int i) { return m_aBases[i]; }
    int32_t GetBaseCount() const { return m_nBaseCount; }
    int32_t GetSide() const { return m_nSide; }
    const AIContactReport& GetReport(int i) const { return m_aReports[i]; }
    const AITimer& GetUpdateTimer() const { return m_updateTimer; }

private:
    void AssignReport(const AIContactReport* report);
    void RelayToGroup(intptr_t sender, intptr_t param);

    AIDecisions m_decisions;
    AIContactReport m_aReports[REPORT_SLOTS];
    AITacBase m_aBases[BASE_MAX];
    int32_t m_nBaseCount = 0;
    int32_t m_nSide = -1;
    AITimer m_updateTimer;
};
