#pragma once

#include "ai/AIObject.h"

#include <cstdint>

class AIDecisions;
class AIOrderROE;
class PFile;
class PPath;
class UProfile;

// Limits of a doctrine: what the text reader takes and the cache reader
// accepts.
constexpr int DOCTRINE_MAX_CHAINS = 128;
constexpr int DOCTRINE_MAX_CHAIN_ACTIONS = 16;
constexpr int DOCTRINE_MAX_SITUATIONS = 128;
constexpr int DOCTRINE_MAX_RESPONSES = 128;
constexpr int DOCTRINE_MAX_PREREQS = 127;
constexpr int DOCTRINE_MAX_COMPOSITIONS = 32;
constexpr int DOCTRINE_NAME_LENGTH = 63;
constexpr int DOCTRINE_VALUE_LENGTH = 127;
constexpr int DOCTRINE_ITEM_LENGTH = 63;

// Action kinds the decision procedure and the text reader treat specially
// (codes of the action-kind keywords).
enum : uint32_t {
    DOCTRINE_MAIN_BATTERY = 4,
    DOCTRINE_CHANGE_ACTION = 36,
    DOCTRINE_CHANGE_SUBACTION = 37,
    DOCTRINE_NO_ACTION = 44,
};

// Prerequisite kinds (codes of the prerequisite keywords below 100; the
// words from 100 up are their values).
enum : uint32_t {
    PREREQ_PROB = 0,
    PREREQ_DEFAULT = 1,
    PREREQ_TARGETING = 2,
    PREREQ_ENGAGEMENT = 3,
    PREREQ_OBJECTIVES = 4,
    PREREQ_MOVEMENT = 5,
    PREREQ_INITIATIVE = 6,
    PREREQ_LIGHT = 7,
    PREREQ_RANGE = 8,
};

// One action of a chain: what kind of thing to do, who does it and two
// parameters whose meaning depends on the kind. The first action of a chain
// carries the chain's name and the link to the next chain.
class AIDoctrineAction
{
public:
    AIDoctrineAction() = default;
    AIDoctrineAction(const AIDoctrineAction&) = delete;
    AIDoctrineAction& operator=(const AIDoctrineAction&) = delete;

    virtual void ClearLinks();
    // Deletes the actions after this one in its chain.
    virtual void DestroyChain();
    virtual ~AIDoctrineAction();
    virtual int Save(PFile* file);
    virtual int Load(PFile* file);

    // A heap copy of the text; false for a null or empty text.
    bool SetName(const char* text);

    AIDoctrineAction* m_pNext = nullptr;
    AIDoctrineAction* m_pNextChain = nullptr;
    char* m_pszName = nullptr;
    uint32_t m_uKind = 0;
    uint32_t m_uActors = 0;
    int32_t m_nParam1 = 0;
    int32_t m_nParam2 = 0;
};

// A weighted condition of a response.
struct AIDoctrinePrereq
{
    AIDoctrinePrereq* m_pNext = nullptr;
    int32_t m_nWeight = 0;
    uint32_t m_uKind = 0;
    int32_t m_nValue = 0;
    int32_t m_nReserved = 0;
};

// A candidate answer to a situation: the chain it runs and the
// prerequisites that score it.
class AIDoctrineResponse
{
public:
    AIDoctrineResponse() = default;
    AIDoctrineResponse(const AIDoctrineResponse&) = delete;
    AIDoctrineResponse& operator=(const AIDoctrineResponse&) = delete;

    virtual void ClearLink();
    virtual void DestroyRest();
    virtual ~AIDoctrineResponse();
    virtual int Save(PFile* file);
    // Resolves the chain's name in decisions.
    virtual int Load(PFile* file, const AIDecisions& decisions);

    // Points the response at the chain that holds an action of that name;
    // false (chain unchanged) when there is none.
    bool LinkAction(const AIDecisions& decisions, const char* name);
    void AddPrereq(int32_t weight, uint32_t kind, int32_t value);
    int CountPrereqs() const;

    AIDoctrineResponse* m_pNext = nullptr;
    AIDoctrineAction* m_pChain = nullptr; // not owned
    AIDoctrinePrereq* m_pPrereqs = nullptr;
    int32_t m_nDuration = 0;
    int32_t m_nScore = 0;
};

// An event trigger, the group compositions it applies to and the responses
// to choose from.
class AIDoctrineSituation
{
public:
    AIDoctrineSituation() = default;
    AIDoctrineSituation(const AIDoctrineSituation&) = delete;
    AIDoctrineSituation& operator=(const AIDoctrineSituation&) = delete;

    virtual void ClearLink();
    virtual void DestroyRest();
    virtual ~AIDoctrineSituation();
    virtual int Save(PFile* file);
    virtual int Load(PFile* file, const AIDecisions& decisions);

    // Replaces the compositions with a copy; false for a null array or a
    // count below 1 (or above the limit).
    bool SetCompositions(const uint32_t* codes, int count);
    bool HasComposition(uint32_t code) const;
    AIDoctrineResponse* AddResponse();

    AIDoctrineSituation* m_pNext = nullptr;
    uint32_t m_uTrigger = 0;
    uint32_t* m_pnCompositions = nullptr;
    int32_t m_nNumCompositions = 0;
    AIDoctrineResponse* m_pResponses = nullptr;
    int32_t m_nNumActions = 0;
};

// What an asking commander knows of the moment it asks about.
struct AIDecisionRequest
{
    enum : uint32_t {
        LIGHT_VALID = 1,
        RANGE_VALID = 2,
    };
    uint32_t uComposition = 0;
    uint32_t uTrigger = 0;
    uint32_t uConditions = 0;
    uint8_t byLight = 0;
    uint8_t byRange = 0;
    int32_t nChangedAction = 0;
    int32_t nChangedSubAction = 0;
};

struct AIDecisionResult
{
    AIDoctrineAction* pChain = nullptr;
    AIDoctrineResponse* pResponse = nullptr;
};

// A side's doctrine: its sensor posture, its action chains and its decision
// tables. Filled from the doctrine text or its cache, then asked for
// decisions by the side's group commanders.
class AIDecisions : public AIObject
{
public:
    AIDecisions() = default;
    AIDecisions(const AIDecisions&) = delete;
    AIDecisions& operator=(const AIDecisions&) = delete;
    ~AIDecisions() override;

    // The cache form: object header, posture, chains, situations.
    int Save(PFile* file) override;
    // Bytes read; -1 for a damaged cache (refused through the file's reading
    // scope; the tables are then empty).
    int Load(PFile* file) override;

    bool Decide(AIDecisionRequest* request, const AIOrderROE* rules, AIDecisionResult* result);
    AIDoctrineAction* FindActionChain(const char* name) const;
    // Appends an action to chain, or starts a new chain after the last.
    AIDoctrineAction* AddAction(AIDoctrineAction* chain, const char* name, uint32_t kind, uint32_t actors,
        int32_t param1, int32_t param2);
    AIDoctrineSituation* AddSituation(uint32_t trigger);
    void Clear();

    // Reads the doctrine text (a profile); false when an action cannot be
    // made. Unknown words are skipped as the text's rules say.
    bool ParseDoctrine(UProfile* profile);
    // The side's doctrine by its name (a plain file name without folder or
    // extension). The bundled text in the home folder's "AI" folder is read
    // when present, so that decisions keep their prerequisites; with parse
    // its cache is written to the user's cache folder. Without the text the
    // cache is read, the user's copy before the install tree's.
    bool LoadDoctrineFiles(const char* name, bool parse);
    // Writes the cache of these tables, replacing the file whole.
    bool WriteCacheFile(const PPath& folder, const char* name);
    // Reads a cache file; false (tables empty) when it is missing or damaged.
    bool ReadCacheFile(const PPath& folder, const char* name);

    int CountChains() const;
    int CountSituations() const;

    AIDoctrineAction* m_pChains = nullptr;
    AIDoctrineSituation* m_pSituations = nullptr;
    uint32_t m_uPosture = 0;
};

// A doctrine name is a base name: no folder, no "..", nothing hidden.
bool IsDoctrineBaseName(const char* name);
