#pragma once

#include <cstdint>

class AICommander;
class PFile;
class RVector3;
class SGeoPosition;
class SUnit;
class SUnitGroup;
class UProfile;

// A row of a keyword table: 24 name characters, then the value. The last row
// has an empty name and the value -1.
struct AIKeyword
{
    char szName[24];
    int32_t nValue;
};

int32_t LookupKeyword(const AIKeyword* table, const char* word);

// Root of every AI class.
class AIObject
{
public:
    AIObject() = default;
    AIObject(const AIObject& other);
    AIObject& operator=(const AIObject&) = delete;

    virtual ~AIObject();
    virtual void OnMessage(intptr_t sender, uint32_t id, intptr_t param);
    virtual void Update(float dt);
    virtual bool Initialize(SUnit* pUnit, uint32_t nFlags);
    virtual bool Query4(intptr_t value);
    virtual bool LoadOrders(UProfile* profile, const char* section, bool flag);
    virtual void SetFlag1(bool on);
    virtual void SetFlag2(bool on);
    virtual void SetFlag4(bool on);
    virtual void SetFlag8(bool on);
    virtual bool Query10(intptr_t value);
    virtual int Save(PFile* file);
    virtual int Load(PFile* file);
    // Copies made when a repeating entry brings a new unit or group: a unit
    // AI for the new unit, a commander for the new group. Null where the
    // class makes none.
    virtual AIObject* CopyForUnit(SUnit* unit);
    virtual AIObject* CopyCommander();
    // A commander remembers the group it commands.
    virtual void SetGroup(SUnitGroup* group);
    // Whether OnMessage does anything with the news that a plot has a new
    // contact (engine event 1002003). The world tells every unit of a side
    // of every contact new to any of its units' plots, and passes over the
    // AI objects that would let the news go by: with hundreds of units on a
    // side that is most of what a battle's first sightings cost.
    virtual bool HeedsNewContacts() const;
    // This object as a commander, or null: what a dynamic_cast to
    // AICommander answers, without its walk up the class tree. A unit's
    // crew asks it of its captain at every contact some plot of the side
    // loses, and a side hears hundreds of those for each unit that leaves.
    virtual AICommander* AsCommander();

    uint32_t GetClassCode() const { return m_uClassCode; }
    uint32_t GetFlags() const { return m_uFlags; }
    AIObject* GetCommander() const { return m_pCmdr; }

    static float WrapTwoPi(float angle);
    static float WrapPi(float angle);
    static double DistSq2D(const RVector3& a, const RVector3& b);
    // Bearing from one position to another, clockwise from north in [0, 2pi).
    static float BearingTo(const SGeoPosition& from, const SGeoPosition& to);
    // Horizontal distance squared between two positions.
    static float GeoDistSq2D(const SGeoPosition& a, const SGeoPosition& b);

public:
    uint32_t m_uClassCode = 0;
    uint32_t m_uFlags = 0;
    AIObject* m_pCmdr = nullptr;
    uint32_t m_uOptions = 2;
};
