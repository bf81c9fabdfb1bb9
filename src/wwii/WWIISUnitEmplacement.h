#pragma once

#include "wwii/WWIISUnit.h"

// A fixed shore position (gun, anti-aircraft, artillery) on a plain rigid body.
class WWIISUnitEmplacement : public WWIISUnit
{
public:
    WWIISUnitEmplacement(uint32_t category, int32_t id, const char* name, const char* shortName);
    WWIISUnitEmplacement(const WWIISUnitEmplacement& other) = default;
    SUnit* Clone() override { return new WWIISUnitEmplacement(*this); }
    using WWIISUnit::Initialize;
    bool Initialize(UProfile& unitFile) override;
};
