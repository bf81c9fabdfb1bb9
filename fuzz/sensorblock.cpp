// Sensor state blocks from saved games and from a host's state transfer: the
// block names its own kind of sensor; the reader must refuse what is broken
// through its load result, without reading past the data or ending the
// program; what it accepts must save again to the same bytes and work on a
// unit of the world.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SSensor.h"

namespace {

// The sensor class the block says it holds; a plain sensor for any other.
uint32_t TypeOf(const uint8_t* data, size_t size)
{
    const uint32_t type = size > 1 ? data[1] : 0;
    return (type >= SENSOR_TYPE_LOOKOUT && type <= SENSOR_TYPE_SONAR) ? type : SENSOR_TYPE_PLAIN;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("sensorblock");
    setup.Write("in.bin", data, size);
    const uint32_t type = TypeOf(data, size);
    SSystem* sensor = SSystem::CreateByType(type);
    FuzzCheck(sensor != nullptr);
    const FuzzBlockRead read
        = FuzzLoad(setup.files, "in.bin", *sensor, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.Accepted()) {
        delete sensor;
        return 0;
    }

    // What was accepted saves and loads to the same bytes, but for a held
    // angle of its body, which may lose a step.
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", *sensor);
    SSystem* back = SSystem::CreateByType(type);
    FuzzCheck(FuzzLoad(setup.files, "first.bin", *back).Accepted());
    FuzzCheck(
        FuzzSavesAlike(first, FuzzStore(setup.files, "second.bin", *back), FuzzSystemHeldAngles(*back)));

    // And it works on a unit: a look at the world and the queries.
    SUnit* unit = g_pWorld->GetUnit(0);
    SSensor* fitted = static_cast<SSensor*>(SSystem::CloneByType(sensor, unit));
    FuzzCheck(fitted != nullptr);
    fitted->m_dLastUpdate = -1e6;
    fitted->Update(1.0f);
    fitted->GetMaxRange();
    fitted->GetSweepCentreBearing();
    fitted->IsInSweep(1.0f);
    fitted->CanSenseBearing(3.0f);
    // Not kept by the unit: its sub-object leaves the body first.
    unit->DiscardSystem(fitted);
    delete back;
    delete sensor;
    return 0;
}
