#include "world/SContactReport.h"

#include "world/SWorld.h"

namespace {

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

} // namespace

SContactReport::SContactReport(SContact* contact, int32_t sensorType)
    : m_fCreated(Now())
    , m_pContact(contact)
    , m_nSensorType(sensorType)
    , m_uFlags(SourceBit(sensorType))
    , m_fLastDetection(Now())
    , m_fLastUpdate(Now())
{
}

uint32_t SContactReport::SourceBit(int32_t sensorType)
{
    switch (sensorType) {
    case 21:
    case 28:
        return 0x40;
    case 22:
        return 0x80;
    case 23:
        return 0x100;
    case 24:
        return 0x400;
    case 25:
        return 0x800;
    case 26:
    case 27:
        return 0x200;
    case 54:
        return 0x40000;
    default:
        return 0;
    }
}

void SContactReport::SetDetected(uint32_t flags)
{
    m_fLastDetection = m_fLastUpdate = Now();
    m_uFlags = (m_uFlags & (0xFC0u | 0x40000u)) | flags;
}

void SContactReport::AssignData(const SContactReport& o)
{
    SContact* contact = m_pContact;
    SContactReport* next = m_pNext;
    *this = o;
    m_pContact = contact;
    m_pNext = next;
}

int SContactReport::Load(PFile*)
{
    return 0;
}

int SContactReport::Save(PFile*)
{
    return 0;
}
