#pragma once

#include <cstdint>

class PFile;

// An ammunition prototype, and a projectile in flight made from one. The world
// keeps the prototypes of a mission in a chain and owns them.
class SProjectile
{
public:
    SProjectile(uint32_t type, int16_t subtype)
        : m_uType(type)
        , m_nSubtype(subtype)
    {
    }
    virtual ~SProjectile() = default;

    uint32_t GetType() const { return m_uType; }
    int16_t GetSubtype() const { return m_nSubtype; }
    // The ammunition id: (type << 16) + subtype.
    uint32_t GetKey() const { return (m_uType << 16) + (uint32_t)(int32_t)m_nSubtype; }
    SProjectile* GetNextProto() const { return m_pNextProto; }
    void SetNextProto(SProjectile* p) { m_pNextProto = p; }

    uint32_t m_uType;
    int16_t m_nSubtype;
    SProjectile* m_pNextProto = nullptr;
};
