// The blocks of a plot, its contacts and their reports. Confidences travel as
// one byte, errors as signed 16-bit fractions or whole metres; the area of
// uncertainty is not stored but rebuilt on first use. Saved games and the
// state a host sends its peers both come this way: every count is checked
// against what the data can hold before anything is made.

#include "world/SPlot.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cmath>

namespace {

// Full scale of the angle errors: this value is stored as 32767, and anything larger is held at
// that limit.
const float c_fQuarterPi = 0.785398f;
const float c_fSpeedScale = 100.0f;
// The shortest contact block (no fix, no reports) and the report block.
const uint32_t c_uMinContactBlock = 106;
// Both sizes must follow the Save methods. Set too large they would refuse good blocks, set too
// small they would let impossible counts through.
const uint32_t c_uReportBlock = 84;

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// Values beyond a 16-bit field are written at its limit.
int16_t Clamp16(float v)
{
    // Written as a negated test so that a NaN lands here too and becomes 0. The limits are dealt
    // with before the cast, which is undefined for a float the integer cannot hold.
    if (!(v > -32768.0f))
        return v != v ? 0 : -32768;
    if (v >= 32767.0f)
        return 32767;
    // Cuts towards zero: -3.7 becomes -3.
    return (int16_t)(int32_t)v;
}

uint8_t PackConfidence(float c)
{
    // The added half rounds to the nearest step: 0.5 gives 128 and 1.0 gives 255. The negated test
    // below sends NaN to 0 along with negative values.
    const float v = c * 255.0f + 0.5f;
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : (uint8_t)v;
}

// A fraction of full scale, truncated.
int16_t PackScaled(float v, float scale)
{
    // A speed error of 50 on the scale of 100 gives 16383.5 and is stored as 16383.
    return Clamp16(v / scale * 32767.0f);
}

// Reading back: the nearest float that the writer turns into the same field,
// so that a block read and written again comes out byte for byte.
float UnpackScaled(int16_t v, float scale)
{
    float f = (float)v / 32767.0f * scale;
    // Float rounding can leave the value just short of its step, and the writer's truncation would
    // then store one less. Each pass moves it one float further from zero, eight at most; a zero
    // packs as zero and needs none.
    for (int i = 0; i < 8 && PackScaled(f, scale) != v; ++i)
        f = std::nextafter(f, v > 0 ? 1e9f : -1e9f);
    return f;
}

float UnpackConfidence(uint8_t b)
{
    float f = (float)b / 255.0f;
    // The writer rounds here, so the value can be off to either side and the step goes towards the
    // wanted byte.
    for (int i = 0; i < 8 && PackConfidence(f) != b; ++i)
        f = std::nextafter(f, PackConfidence(f) < b ? 2.0f : -1.0f);
    return f;
}

int WriteConfidence(PFile* file, float c)
{
    return WriteStateByte(file, PackConfidence(c));
}

int ReadConfidence(PFile* file, float* c)
{
    uint8_t b = 0;
    const int n = ReadStateByte(file, &b);
    *c = UnpackConfidence(b);
    return n;
}

int Write16(PFile* file, int16_t v)
{
    return WriteBigEndian16(file, &v);
}

int WriteAngleError(PFile* file, float e)
{
    return Write16(file, PackScaled(e, c_fQuarterPi));
}

int ReadAngleError(PFile* file, float* e)
{
    int16_t v = 0;
    const int n = ReadBigEndian16(file, &v);
    *e = UnpackScaled(v, c_fQuarterPi);
    return n;
}

// Whole metres only, up to the limit of the field: 12.9 comes back as 12 and 40000 as 32767.
int WriteMetres(PFile* file, float m)
{
    return Write16(file, Clamp16(m));
}

int ReadMetres(PFile* file, float* m)
{
    int16_t v = 0;
    const int n = ReadBigEndian16(file, &v);
    *m = (float)v;
    return n;
}

// An infinity or NaN would spread through every later merge and estimate, so it faults the block
// and is replaced by zero.
int ReadFloat(PFile* file, float* out)
{
    const int n = ReadBigEndian(file, out);
    if (!std::isfinite(*out)) {
        STATE_READ_FAULT(file, "plot value is not a finite number");
        *out = 0.0f;
    }
    return n;
}

} // namespace

// ---- Plot ----------------------------------------------------------------------------

int SPlot::Store(PFile* file)
{
    int n = SSystem::Store(file);
    // Whole seconds, so a fraction of the age limit is lost and 32767 is the longest that can be
    // stored.
    n += Write16(file, Clamp16(m_fAgeLimit));
    n += WriteBigEndian32(file, &m_nNextContactNumber);
    // The count goes ahead of the contacts because LoadBlock checks it against the bytes left
    // before making any.
    uint32_t count = 0;
    for (SContact* c = m_pFirstContact; c; c = c->m_pNext)
        ++count;
    n += WriteBigEndian32(file, count);
    for (SContact* c = m_pFirstContact; c; c = c->m_pNext)
        n += c->Save(file);
    return n;
}

int SPlot::Load(PFile* file)
{
    int n = 0;
    bool failed = false;
    {
        // The scope catches faults from this block alone. It has closed by the time the code below
        // passes a failure on to an enclosing scope.
        UStateReadScope scope(file);
        n = LoadBlock(file);
        if (scope.Failed()) {
            failed = true;
            LogPrintf("Plot block refused: %s\n", scope.GetError());
        }
    }
    // The loaded contacts found their units only as they were read.
    RebuildContactIndex();
    if (!failed)
        return n;
    // Nothing of a refused block stays: its contacts go, unannounced.
    while (m_pFirstContact) {
        SContact* c = m_pFirstContact;
        m_pFirstContact = c->m_pNext;
        delete c;
    }
    // The last contact and both tables still point to the contacts just deleted and must be
    // cleared with them.
    m_pLastContact = nullptr;
    m_contactsByUnitId.Clear();
    m_contactsByUnit.Clear();
    // An enclosing block, if one is being read, has to fail as well, because the reading position
    // inside a refused block cannot be relied on.
    if (UStateReadScope::Find(file))
        STATE_READ_FAULT(file, "damaged plot block");
    return -1;
}

int SPlot::LoadBlock(PFile* file)
{
    int n = SSystem::Load(file);
    int16_t age = 0;
    n += ReadBigEndian16(file, &age);
    m_fAgeLimit = (float)age;
    n += ReadBigEndian(file, &m_nNextContactNumber);
    uint32_t count = 0;
    n += ReadBigEndian(file, &count);
    // Dividing the bytes left avoids the overflow that multiplying a huge count could cause. With
    // 1060 bytes left, at most 10 contacts pass.
    if (count > StateBytesLeft(file) / c_uMinContactBlock) {
        STATE_READ_FAULT(file, "more contacts than the plot block holds");
        return n;
    }
    // The contacts keep their stored numbers; so does the counter.
    const int32_t next = m_nNextContactNumber;
    // Each contact is linked before it is read, so one that fails halfway is still in the list for
    // Load to delete. It has no unit yet and is therefore not indexed.
    for (uint32_t i = 0; i < count && !StateReadFailed(file); ++i)
        n += AddContact(nullptr)->Load(file);
    // AddContact moved the counter on for each contact made here, so the stored value is put back.
    m_nNextContactNumber = next;
    return n;
}

// ---- Contact -------------------------------------------------------------------------

int SContact::Save(PFile* file)
{
    // The order and width of the fields must match SContact::Load exactly, as nothing in the block
    // names them.
    int n = WriteBigEndian32(file, &m_nNumber);
    // Id 0 stands for no unit, and Load takes it that way.
    n += WriteBigEndian32(file, m_pUnit ? m_pUnit->GetID() : 0);
    n += WriteBigEndian32(file, &m_uFlags);
    n += WriteBigEndian32(file, &m_fCreated);
    n += WriteBigEndian32(file, &m_fLastUpdate);
    n += WriteBigEndian32(file, &m_fLastVisual);
    n += WriteBigEndian32(file, &m_fLastRadar);
    n += WriteConfidence(file, m_fRangeConfidence);
    n += WriteMetres(file, m_fRangeError);
    n += WriteConfidence(file, m_fBearingConfidence);
    n += WriteAngleError(file, m_fBearingError);
    n += WriteBigEndian32(file, &m_fCourse);
    n += WriteConfidence(file, m_fCourseConfidence);
    n += WriteAngleError(file, m_fCourseError);
    n += WriteBigEndian32(file, &m_fSpeed);
    n += WriteConfidence(file, m_fSpeedConfidence);
    n += Write16(file, PackScaled(m_fSpeedError, c_fSpeedScale));
    n += WriteConfidence(file, m_fHeightConfidence);
    n += WriteMetres(file, m_fHeightError);
    n += WriteConfidence(file, m_fIdentityConfidence);
    n += WriteConfidence(file, m_fClassConfidence);
    n += m_estimate.Save(*file);
    // The flag tells the reader whether a fix and its time follow; they are left out when there is
    // none.
    n += WriteStateBool(file, m_bHasFix);
    if (m_bHasFix) {
        n += m_lastFix.Save(*file);
        n += WriteBigEndian32(file, &m_fLastFixTime);
    }
    n += WriteVector(file, m_vDisplacement);
    n += WriteStateBool(file, m_bRangeFresh);
    n += WriteStateBool(file, m_bBearingFresh);
    n += WriteBigEndian32(file, &m_fLastEstimateTime);
    n += WriteBigEndian32(file, &m_fPositionConfidence);
    int16_t reports = 0;
    for (SContactReport* r = m_pFirstReport; r; r = r->m_pNext)
        ++reports;
    n += Write16(file, reports);
    for (SContactReport* r = m_pFirstReport; r; r = r->m_pNext)
        n += r->Save(file);
    return WriteStateSize(file, n);
}

int SContact::Load(PFile* file)
{
    int n = ReadBigEndian(file, &m_nNumber);
    int32_t id = 0;
    n += ReadBigEndian(file, &id);
    m_pUnit = nullptr;
    // The units must be in the world before a plot is read, since an id that finds none faults the
    // block.
    if (id) {
        m_pUnit = g_pWorld ? g_pWorld->FindUnit(id) : nullptr;
        if (!m_pUnit)
            STATE_READ_FAULT(file, "n && ! m_pUnit");
    }
    n += ReadBigEndian(file, &m_uFlags);
    n += ReadFloat(file, &m_fCreated);
    n += ReadFloat(file, &m_fLastUpdate);
    n += ReadFloat(file, &m_fLastVisual);
    n += ReadFloat(file, &m_fLastRadar);
    n += ReadConfidence(file, &m_fRangeConfidence);
    n += ReadMetres(file, &m_fRangeError);
    n += ReadConfidence(file, &m_fBearingConfidence);
    n += ReadAngleError(file, &m_fBearingError);
    n += ReadFloat(file, &m_fCourse);
    n += ReadConfidence(file, &m_fCourseConfidence);
    n += ReadAngleError(file, &m_fCourseError);
    n += ReadFloat(file, &m_fSpeed);
    n += ReadConfidence(file, &m_fSpeedConfidence);
    int16_t v = 0;
    n += ReadBigEndian16(file, &v);
    m_fSpeedError = UnpackScaled(v, c_fSpeedScale);
    n += ReadConfidence(file, &m_fHeightConfidence);
    n += ReadMetres(file, &m_fHeightError);
    n += ReadConfidence(file, &m_fIdentityConfidence);
    n += ReadConfidence(file, &m_fClassConfidence);
    n += m_estimate.Load(*file);
    n += ReadStateBool(file, &m_bHasFix);
    if (m_bHasFix) {
        n += m_lastFix.Load(*file);
        n += ReadFloat(file, &m_fLastFixTime);
    }
    n += ReadVector(file, m_vDisplacement);
    n += ReadStateBool(file, &m_bRangeFresh);
    n += ReadStateBool(file, &m_bBearingFresh);
    n += ReadFloat(file, &m_fLastEstimateTime);
    n += ReadFloat(file, &m_fPositionConfidence);
    int16_t reports = 0;
    n += ReadBigEndian16(file, &reports);
    // On a bad count the loop below is kept from running. With 840 bytes left, up to 10 reports
    // are accepted.
    if (reports < 0 || (uint32_t)reports > StateBytesLeft(file) / c_uReportBlock) {
        STATE_READ_FAULT(file, "more reports than the contact block holds");
        reports = 0;
    }
    for (int i = 0; i < reports && !StateReadFailed(file); ++i) {
        SContactReport* r = new SContactReport(this, 0);
        // Appended before reading, so a report that fails halfway already belongs to the contact.
        // The sensor type 0 it was made with is replaced by the stored one.
        AppendReport(r);
        n += r->Load(file);
    }
    // Marks the area as out of date and empty, so that old points are not taken for the loaded
    // contact's.
    m_bAreaDirty = true;
    m_nAreaCnt = 0;
    return STATE_READ_SIZE(file, n);
}

// ---- Report --------------------------------------------------------------------------

int SContactReport::Save(PFile* file)
{
    int n = WriteBigEndian32(file, &m_fCreated);
    // Only the low byte of the sensor type is kept, so types have to stay within 0 to 255; the
    // plot's own 54 does.
    n += WriteStateByte(file, (uint8_t)m_nSensorType);
    n += WriteConfidence(file, m_fStrength);
    n += WriteBigEndian32(file, &m_uFlags);
    n += WriteBigEndian32(file, &m_fLastDetection);
    n += WriteBigEndian32(file, &m_fTrackingTime);
    n += WriteMetres(file, m_fRangeError);
    n += WriteAngleError(file, m_fBearingError);
    n += WriteMetres(file, m_fHeightError);
    n += m_targetPos.Save(*file);
    n += m_observerPos.Save(*file);
    n += WriteBigEndian32(file, &m_nObserverId);
    n += WriteBigEndian32(file, &m_nObserverSystem);
    return WriteStateSize(file, n);
}

int SContactReport::Load(PFile* file)
{
    // Reads the fields in the order Save writes them. The owning contact is not among them;
    // SContact::Load supplies it when it makes the report.
    int n = ReadFloat(file, &m_fCreated);
    uint8_t type = 0;
    n += ReadStateByte(file, &type);
    m_nSensorType = type;
    n += ReadConfidence(file, &m_fStrength);
    n += ReadBigEndian(file, &m_uFlags);
    n += ReadFloat(file, &m_fLastDetection);
    n += ReadFloat(file, &m_fTrackingTime);
    n += ReadMetres(file, &m_fRangeError);
    n += ReadAngleError(file, &m_fBearingError);
    n += ReadMetres(file, &m_fHeightError);
    n += m_targetPos.Load(*file);
    n += m_observerPos.Load(*file);
    n += ReadBigEndian(file, &m_nObserverId);
    n += ReadBigEndian(file, &m_nObserverSystem);
    // Not stored: the report counts as updated when it was loaded.
    m_fLastUpdate = Now();
    return STATE_READ_SIZE(file, n);
}
