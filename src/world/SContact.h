#pragma once

#include "engine/RVector3.h"
#include "world/SGeoPosition.h"

#include <cstdint>
#include <memory>

class PFile;
class SContact;
class SContactReport;
class SPlot;
class SUnit;

// Knowledge flags of a contact (and of its reports).
enum : uint32_t {
    CONTACT_ALIGNMENT_KNOWN = 0x01,
    CONTACT_CLASS_A = 0x02,
    CONTACT_TYPE_KNOWN = 0x04,
    CONTACT_CLASS_B = 0x08,
    CONTACT_IDENTIFIED = 0x10,
    CONTACT_VISUAL = 0x40,
    CONTACT_RADAR_22 = 0x80,
    CONTACT_RADAR_23 = 0x100,
    CONTACT_SONAR = 0x200,
    CONTACT_ESM = 0x400,
    CONTACT_RDF = 0x800,
    CONTACT_RANGE = 0x1000,
    CONTACT_BEARING = 0x2000,
    CONTACT_HEIGHT = 0x4000,
    CONTACT_COURSE = 0x8000,
    CONTACT_SPEED = 0x10000,
    CONTACT_DESTROYED = 0x20000,
    CONTACT_PLOT_REPORT = 0x40000,
    // What a full classification grants, and a full identification.
    CONTACT_CLASSIFIED = 0x0F,
    CONTACT_IDENTITY_BITS = 0x1F,
    // The measurement bits, and those whose change the owner hears of.
    CONTACT_MEASURED = 0x1F000,
    CONTACT_NOTICED = CONTACT_VISUAL | CONTACT_MEASURED,
    // Everything a report may grant beyond what the contact keeps for good.
    CONTACT_REPORTED = 0x1FFC0 | CONTACT_PLOT_REPORT,
};

// One contact a shot would meet, in a list sorted by flight time.
struct ContactAimNode
{
    SContact* pContact;
    float fTime;
    ContactAimNode* pNext;
};
// Inserts the node before the first node whose time is equal or larger and
// returns the new head.
ContactAimNode* InsertSortedByKey(ContactAimNode* head, ContactAimNode* node);
void DeleteAimList(ContactAimNode* head);

// Geometry of the area of uncertainty in the horizontal plane (x east,
// z north), polygons as separate x and z arrays of at most 16 vertices.
bool PolygonTurnsLeft(float ax, float az, float bx, float bz, float cx, float cz);
bool FindEdgeCrossing(const float* px, const float* pz, int count, int edges, float xs, float zs, float xe,
    float ze, float* cx, float* cz, int* start, bool* any);
int IntersectAreas(float* ax, float* az, int count, const float* qx, const float* qz, int qCount);

// What one plot knows about one unit.
class SContact
{
public:
    SContact(SPlot* plot, SUnit* unit);
    SContact(const SContact&) = delete;
    SContact& operator=(const SContact&) = delete;

    virtual ~SContact();
    virtual int Load(PFile* file);
    virtual int Save(PFile* file);

    SUnit* GetUnit() const { return m_pUnit; }
    SContact* GetNext() const { return m_pNext; }
    SContactReport* FindReport(int32_t observerId, int32_t sensorType) const;
    void AppendReport(SContactReport* report);
    // Every position it holds follows the world's new origin.
    void UpdateLocal();

    // Merging what sensors and other plots say (SContactMerge.cpp).
    void MergeReport(SContactReport* report);
    void MergeContact(SContact* other);
    void SetClassConfidence(float c);
    void SetIdentityConfidence(float c);
    // Errors and confidences from the reports, measured from the plot's
    // reference position (SContactEstimate.cpp).
    void UpdateEstimate();
    void UpdateFix();
    void UpdateCourseAndSpeed();
    // Reports age; confidences decay with time (run by the plot update).
    void AgeReports();
    void Decay();
    bool GetReferencePosition(SGeoPosition& out) const;
    // The area of uncertainty: vertices of the estimate's possible positions
    // (SContactArea.cpp).
    void GetArea(const SGeoPosition** positions, int* count);
    void UpdateArea();

    // Knowledge levels 0..3 (0: nothing known).
    static int ConfidenceToLevel(float confidence);
    int GetQualityLevel(bool bDerived, float confidence) const;
    float GetAge() const;
    bool IsVisualContact() const;
    bool IsRadarContact() const;
    bool HasRecentRadar22Report() const;
    bool HasRecentRadar23Report() const;
    // What the contact is; the levels come from the class and identity
    // confidences.
    int GetCategory(uint32_t* category) const;
    int GetType(uint32_t* type) const;
    int GetUnitId(int32_t* id) const;
    int GetDBID(int32_t* dbid) const;
    int GetAlignment(int32_t* alignment) const;
    int IsFriendly(bool* b) const;
    int IsHostile(bool* b) const;
    int IsSubmerged(bool* b);
    // Errors grown with the time since the last estimate; a contact not
    // updated for a minute loses its course or speed knowledge.
    float GetCourseError();
    float GetSpeedError();
    // Queries of the estimate; each returns its knowledge level and writes
    // its value and error. Ranges and bearings are horizontal and taken from
    // the reference position.
    int GetRangeAndBearing(
        float* range, float* rangeErr, float* bearing, float* bearingErr, const SGeoPosition& reference);
    int GetRange(float* range, float* err, const SGeoPosition& reference);
    int GetSlantRange(float* range, float* err, const SGeoPosition& reference);
    SGeoPosition& GetPosition();
    int GetPositionEstimate(SGeoPosition* position, float* err);
    // The estimate carried forward along the known course and speed when no
    // sensor holds the contact now.
    int GetProjectedRangeAndBearing(
        float* range, float* rangeErr, float* bearing, float* bearingErr, const SGeoPosition& reference);
    int GetProjectedRange(float* range, float* err, const SGeoPosition& reference);
    int GetProjectedBearing(float* bearing, float* err, const SGeoPosition& reference);
    void UpdateDisplacement();
    void GetDisplacement(RVector3* vector, float* drift, float t);
    // Where the AI may expect the contact some seconds ahead, with the
    // errors that much guessing brings.
    int DeadReckon(float* range, float* rangeErr, float* bearing, float* bearingErr,
        const SGeoPosition& reference, float secondsAhead);
    int GetBearing(float* bearing, float* err, const SGeoPosition& reference);
    int GetCourse(float* course, float* err);
    int GetSpeed(float* speed, float* err);
    int GetHeight(float* height, float* magnitude);

    SPlot* m_pPlot;
    SUnit* m_pUnit;
    uint32_t m_uFlags = 0;
    SContactReport* m_pFirstReport = nullptr;
    SContact* m_pNext = nullptr;
    int32_t m_nNumber = 0;
    float m_fCreated;
    float m_fLastUpdate = 0.0f;
    float m_fLastVisual = 0.0f;
    float m_fLastRadar = 0.0f;
    float m_fRangeConfidence = 0.0f;
    float m_fRangeError = 100000.0f;
    float m_fBearingConfidence = 0.0f;
    float m_fBearingError = 0.78539819f;
    float m_fHeightConfidence = 0.0f;
    float m_fHeightError = 10000.0f;
    float m_fCourse = 0.0f;
    float m_fCourseConfidence = 0.0f;
    float m_fCourseError = 0.78539819f;
    float m_fSpeed = 0.0f;
    float m_fSpeedConfidence = 0.0f;
    float m_fSpeedError = 55.56f;
    float m_fIdentityConfidence = 0.0f;
    float m_fClassConfidence = 0.0f;
    SGeoPosition m_estimate;
    SGeoPosition m_lastFix;
    float m_fLastFixTime;
    bool m_bHasFix = false;
    RVector3 m_vDisplacement;
    bool m_bRangeFresh = false;
    bool m_bBearingFresh = false;
    float m_fLastEstimateTime;
    float m_fPositionConfidence = 0.0f;
    bool m_bAreaDirty = false;
    // The vertices of the area of uncertainty, made when the area is first
    // shaped: most contacts of a big fleet's plot never draw one, and kept
    // inside the contact the sixteen positions would spread the plot's walks
    // over three times the memory.
    std::unique_ptr<SGeoPosition[]> m_aArea;
    int32_t m_nAreaCnt = 0;

private:
    // A contact that is current (seen, on radar, or one of the owner's own
    // forces in view) takes its estimate from the truth.
    bool IsCurrent() const;
    // True when it refreshed the estimate.
    bool RefreshFromTruth();
    void RefreshCourseAndSpeed();
    int32_t OwnerAlignment() const;
    // The owner's side for the friend-or-foe queries.
    int32_t QueryAlignment() const;
    // The estimate, moved along the dead-reckoning displacement.
    SGeoPosition ProjectedPosition();
    // Events for the knowledge bits a merge granted for the first time.
    void NotifyKnowledge(uint32_t oldFlags);
    // The area's vertices, made on the first call.
    SGeoPosition* AreaVertices();
};
