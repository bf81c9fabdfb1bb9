// The war layer's part of the world block: behind the engine world's block
// the home base and the objective table, the whole closed by one size word.
//
// Per objective: kind, alignment, the flags Primary, met, expired and Hidden
// (a byte each), start and end time, the target word, the second value and
// the range; PlayerMust (a byte) and Score; the target's tag (a byte: 0 a
// value, 1 a unit, 2 a group) and for a unit or a group its id and name (a
// length byte, the characters and a zero byte; a lone 0 for none); the reach
// group's packed id; the trigger's kind and its values. Units and groups go
// as ids (0 and 0xFFFFFFFF name none); an id that names nothing on loading
// refuses the block.

#include "wwii/WWIISWorld.h"

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int HOME_BASE_LENGTH = 64;
constexpr int NAME_LENGTH_MAX = 255;

int WriteName(PFile* file, const UString& name)
{
    const int length = name.IsEmpty() ? 0 : std::min(name.GetLength(), NAME_LENGTH_MAX);
    int n = WriteStateByte(file, (uint8_t)length);
    if (length > 0) {
        n += WriteStateBytes(file, name.GetString(), length);
        n += WriteStateByte(file, 0);
    }
    return n;
}

int ReadName(PFile* file, UString* name)
{
    uint8_t length = 0;
    int n = ReadStateByte(file, &length);
    *name = "";
    if (length == 0)
        return n;
    char text[NAME_LENGTH_MAX + 2] = { 0 };
    n += ReadStateBytes(file, text, length + 1);
    if (!StateReadFailed(file)) {
        if (text[length] != 0 || std::memchr(text, 0, length))
            STATE_READ_FAULT(file, "objective name of another length than it says");
        else
            *name = text;
    }
    return n;
}

bool Finite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

int WWIISWorld::Save(PFile* file)
{
    int n = SWorld::Save(file);
    n += WriteStateChars(file, m_szHomeBase, HOME_BASE_LENGTH);
    n += WriteBigEndian32(file, (uint32_t)m_nObjectiveCnt);
    for (int i = 0; i < m_nObjectiveCnt; ++i) {
        const WWIISObjective& o = m_aObjectives[i];
        n += WriteBigEndian32(file, o.m_nKind);
        n += WriteBigEndian32(file, o.m_nAlignment);
        n += WriteStateBool(file, o.m_bPrimary);
        n += WriteStateBool(file, o.m_bMet);
        n += WriteStateBool(file, o.m_bExpired);
        n += WriteStateBool(file, o.m_bHidden);
        n += WriteBigEndian32(file, &o.m_fStartTime);
        n += WriteBigEndian32(file, &o.m_fEndTime);
        n += WriteBigEndian32(file, o.m_pUnit.m_uWord);
        n += WriteBigEndian32(file, o.m_uSecond);
        n += WriteBigEndian32(file, &o.m_fRange);
        n += WriteStateBool(file, o.m_bPlayerMust);
        n += WriteBigEndian32(file, o.m_nScore);
        n += WriteStateByte(file, o.m_pUnit.m_uTag);
        if (o.m_pUnit.IsUnit() || o.m_pUnit.IsGroup()) {
            n += WriteBigEndian32(file, o.m_pUnit.m_uWord);
            n += WriteName(file, o.m_sUnitName);
        }
        n += WriteBigEndian32(file, o.m_nReachGroup);
        const WWIISTrigger& t = o.m_trigger;
        n += WriteBigEndian32(file, t.m_nKind);
        if (t.m_nKind == TRIGGER_CONTACT) {
            n += WriteBigEndian32(file, t.m_nGroup);
        } else if (t.m_nKind == TRIGGER_REACH) {
            n += WriteBigEndian32(file, &t.m_fLongitude);
            n += WriteBigEndian32(file, &t.m_fLatitude);
            n += WriteBigEndian32(file, &t.m_fRange);
        } else if (t.m_nKind == TRIGGER_TIME) {
            n += WriteBigEndian32(file, &t.m_fTime);
        }
    }
    return WriteStateSize(file, n);
}

int WWIISWorld::Load(PFile* file)
{
    UStateReadScope scope(file);
    int n = SWorld::Load(file);
    if (n < 0)
        return -1;
    n += ReadStateChars(file, m_szHomeBase, HOME_BASE_LENGTH);
    n = LoadObjectiveBlock(file, n);
    if (!scope.Failed())
        n = STATE_READ_SIZE(file, n);
    if (!scope.Failed())
        return n;
    for (WWIISObjective& o : m_aObjectives)
        o.Clear();
    m_nObjectiveCnt = 0;
    LogPrintf("Saved world refused: %s\n", scope.GetError());
    return -1;
}

int WWIISWorld::LoadObjectiveBlock(PFile* file, int n)
{
    for (WWIISObjective& o : m_aObjectives)
        o.Clear();
    m_nObjectiveCnt = 0;
    uint32_t count = 0;
    n += ReadBigEndian(file, &count);
    if (count > (uint32_t)WWII_OBJECTIVE_MAX) {
        STATE_READ_FAULT(file, "objective count");
        return n;
    }
    for (uint32_t i = 0; i < count && !StateReadFailed(file); ++i) {
        WWIISObjective& o = m_aObjectives[i];
        n += ReadBigEndian(file, &o.m_nKind);
        n += ReadBigEndian(file, &o.m_nAlignment);
        n += ReadStateBool(file, &o.m_bPrimary);
        n += ReadStateBool(file, &o.m_bMet);
        n += ReadStateBool(file, &o.m_bExpired);
        n += ReadStateBool(file, &o.m_bHidden);
        n += ReadBigEndian(file, &o.m_fStartTime);
        n += ReadBigEndian(file, &o.m_fEndTime);
        n += ReadBigEndian(file, &o.m_pUnit.m_uWord);
        n += ReadBigEndian(file, &o.m_uSecond);
        n += ReadBigEndian(file, &o.m_fRange);
        n += ReadStateBool(file, &o.m_bPlayerMust);
        n += ReadBigEndian(file, &o.m_nScore);
        n += ReadStateByte(file, &o.m_pUnit.m_uTag);
        if (StateReadFailed(file))
            return n;
        if (o.m_nAlignment < 0 || o.m_nAlignment >= WORLD_SIDE_MAX) {
            STATE_READ_FAULT(file, "objective alignment");
            return n;
        }
        if (!Finite({ o.m_fStartTime, o.m_fEndTime, o.m_fRange })) {
            STATE_READ_FAULT(file, "objective times not finite");
            return n;
        }
        if (o.m_pUnit.IsUnit() || o.m_pUnit.IsGroup()) {
            uint32_t id = 0;
            n += ReadBigEndian(file, &id);
            n += ReadName(file, &o.m_sUnitName);
            if (StateReadFailed(file))
                return n;
            o.m_pUnit.m_uWord = id;
            // Only a unit that no unit has refuses the block. A group that
            // has left the world (its time in the mission over) is kept by
            // its id: the objective's target is gone and it is judged so.
            if (o.m_pUnit.IsUnit() && id != (uint32_t)WWIISObjectiveTarget::NO_UNIT && !o.m_pUnit.GetUnit()) {
                STATE_READ_FAULT(file, "m_aObjectives[i].m_pUnit == 0");
                return n;
            }
        } else if (o.m_pUnit.m_uTag != WWIISObjectiveTarget::VALUE) {
            STATE_READ_FAULT(file, "objective target tag");
            return n;
        }
        // A reach group that has left can reach nothing more.
        n += ReadBigEndian(file, &o.m_nReachGroup);
        WWIISTrigger& t = o.m_trigger;
        n += ReadBigEndian(file, &t.m_nKind);
        if (t.m_nKind == TRIGGER_CONTACT) {
            n += ReadBigEndian(file, &t.m_nGroup);
        } else if (t.m_nKind == TRIGGER_REACH) {
            n += ReadBigEndian(file, &t.m_fLongitude);
            n += ReadBigEndian(file, &t.m_fLatitude);
            n += ReadBigEndian(file, &t.m_fRange);
        } else if (t.m_nKind == TRIGGER_TIME) {
            n += ReadBigEndian(file, &t.m_fTime);
        } else if (t.m_nKind != TRIGGER_NONE) {
            STATE_READ_FAULT(file, "objective trigger kind");
            return n;
        }
        if (!StateReadFailed(file) && !Finite({ t.m_fLongitude, t.m_fLatitude, t.m_fRange, t.m_fTime })) {
            STATE_READ_FAULT(file, "objective trigger not finite");
            return n;
        }
        m_nObjectiveCnt = (int)i + 1;
    }
    return n;
}
