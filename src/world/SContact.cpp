#include "world/SContact.h"

#include "world/SContactReport.h"
#include "world/SPlot.h"
#include "world/SWorld.h"

namespace {

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

} // namespace

SContact::SContact(SPlot* plot, SUnit* unit)
    : m_pPlot(plot)
    , m_pUnit(unit)
    , m_nNumber(plot ? plot->m_nNextContactNumber : 0)
    , m_fCreated(Now())
    , m_fLastFixTime(Now())
    , m_fLastEstimateTime(Now())
{
}

SContact::~SContact()
{
    while (m_pFirstReport) {
        SContactReport* r = m_pFirstReport;
        m_pFirstReport = r->m_pNext;
        delete r;
    }
}

SContactReport* SContact::FindReport(int32_t observerId, int32_t sensorType) const
{
    for (SContactReport* r = m_pFirstReport; r; r = r->m_pNext)
        if (r->m_nObserverId == observerId && r->m_nSensorType == sensorType)
            return r;
    return nullptr;
}

void SContact::AppendReport(SContactReport* report)
{
    report->m_pNext = nullptr;
    SContactReport** link = &m_pFirstReport;
    while (*link)
        link = &(*link)->m_pNext;
    *link = report;
}

void SContact::UpdateLocal()
{
    m_estimate.UpdateLocal();
    m_lastFix.UpdateLocal();
    for (int i = 0; i < 16; ++i)
        m_aArea[i].UpdateLocal();
    for (SContactReport* r = m_pFirstReport; r; r = r->m_pNext) {
        r->m_observerPos.UpdateLocal();
        r->m_targetPos.UpdateLocal();
    }
}

int SContact::Load(PFile*)
{
    return 0;
}

int SContact::Save(PFile*)
{
    return 0;
}
