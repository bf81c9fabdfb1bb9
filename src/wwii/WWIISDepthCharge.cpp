// A depth charge from the weapon that fires it to the blast: the launch,
// the fuse, the detonation among the units, the launch record a peer's copy
// takes, the model it is drawn with and its saved block.
#include "wwii/WWIISDepthCharge.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UStateStream.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "scene/RScene.h"
#include "systems/SDepthChargeObject.h"
#include "systems/SSensor.h"
#include "systems/SSensorSonar.h"
#include "world/SWorld.h"
#include "world/SWorldEvent.h"
#include "wwii/WWIISWeaponDepthCharge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr float c_fHalfPi = 1.570796f;

// One scene serves all depth charges. While it is null, MarkLaunched adds nothing and LeaveScene
// removes nothing.
RScene* s_pScene = nullptr;

// Maps 0 to 32767 onto 0 to 1, for the scatter and the spin in OnLaunch.
float Draw()
{
    return (float)GetRandom() / 32767.0f;
}

// Copies the bits unchanged, which a pointer cast could not do under the aliasing rules. Bits that
// spell a NaN or an infinity come through as such, so ApplyLaunchRecord tests the result before
// using it.
float FloatOfBits(uint32_t bits)
{
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t BitsOfFloat(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

} // namespace

void WWIISDepthCharge::SetScene(RScene* scene)
{
    s_pScene = scene;
}

RScene* WWIISDepthCharge::GetScene()
{
    return s_pScene;
}

WWIISDepthCharge::WWIISDepthCharge() = default;

// The projectile takes ownership of the body and deletes it in its destructor. The body may be
// null; the sink rate is then dropped, while speed and range are still kept.
WWIISDepthCharge::WWIISDepthCharge(uint32_t type, int16_t subtype, const char* name, const char* className,
    SDepthChargeObject* body, float speed, float range, float sinkRate)
    : SProjectile(type, subtype, name, className)
{
    m_fSpeed = speed;
    m_aRange[RANGE_SURFACE] = range;
    m_pBody = body;
    if (body) {
        body->SetOwnerProjectile(this);
        body->SetSinkRate(sinkRate);
    }
}

WWIISDepthCharge::WWIISDepthCharge(const WWIISDepthCharge& source)
    : SProjectile(source)
    , m_fFuseDepth(source.m_fFuseDepth)
    , m_fDetonationTime(source.m_fDetonationTime)
{
    // Cleared first so that a source without a body leaves this copy without one. The two must not
    // share a body, since each destructor deletes its own.
    m_pBody = nullptr;
    if (SDepthChargeObject* body = source.GetCharge()) {
        SDepthChargeObject* mine = new SDepthChargeObject(*body);
        mine->SetOwnerProjectile(this);
        m_pBody = mine;
        if (body->GetRenderObject() && source.m_szModel[0])
            AttachModel(source.m_szModel);
    }
}

// The order matters: the scene lets go of the render object before it is deleted, and the body is
// asked for that object before the body itself goes.
WWIISDepthCharge::~WWIISDepthCharge()
{
    LeaveScene();
    if (SDepthChargeObject* body = GetCharge()) {
        delete body->GetRenderObject();
        body->SetRenderObject(nullptr);
    }
    delete m_pBody;
    m_pBody = nullptr;
}

// The cast holds because the constructors and Load put nothing but an SDepthChargeObject, or null,
// in m_pBody.
SDepthChargeObject* WWIISDepthCharge::GetCharge() const
{
    return static_cast<SDepthChargeObject*>(m_pBody);
}

// All the steps that can fail come before the first change to the body, so a false return leaves
// the earlier render object, box and model name as they were.
bool WWIISDepthCharge::AttachModel(const char* modelName)
{
    SDepthChargeObject* body = GetCharge();
    if (!body || !modelName || !modelName[0])
        return false;
    PPath folder;
    if (!folder.ToSubFolder("Models"))
        return false;
    TPtr<RMaterialLibrary> library;
    TPtr<RNode> model = RNode::LoadModel(folder, modelName, library, nullptr);
    if (!model)
        return false;
    RObject* render = model->CreateObject(library, 0);
    if (!render)
        return false;
    render->UpdateTransform(true);
    const float* o = body->GetBounds();
    // The body groups its six bounds three and three, while the render object takes them in pairs
    // per axis. The fourth value, o[3], thus travels as b[1] and goes back as the fourth argument
    // of SetBoundingBox.
    float b[6] = { o[0], o[3], o[1], o[4], o[2], o[5] };
    render->GetBoundingBox(b);
    // The box is the model's; the radius stays the blast's.
    const float radius = body->GetRadius();
    body->SetBoundingBox(b[0], b[2], b[4], b[1], b[3], b[5]);
    body->SetRadius(radius);
    delete body->GetRenderObject();
    render->m_pOwner = body;
    body->SetRenderObject(render);
    // The name is kept so that the copy constructor can load the same model. It is cut at 63
    // characters, and as strncpy writes no terminator when it fills its length, the last byte is
    // set by hand.
    std::strncpy(m_szModel, modelName, sizeof m_szModel - 1);
    m_szModel[sizeof m_szModel - 1] = 0;
    return true;
}

void WWIISDepthCharge::MarkLaunched()
{
    SProjectile::MarkLaunched();
    SDepthChargeObject* body = GetCharge();
    // The flag keeps a second call from adding the same render object twice. It is set only when
    // the object really went into a scene, so LeaveScene knows whether there is anything to take
    // out.
    if (s_pScene && body && body->GetRenderObject() && !m_bInScene) {
        s_pScene->AddObject(body->GetRenderObject());
        m_bInScene = true;
    }
}

// Harmless to repeat: the flag is cleared on each call, so the destructor can follow OnRemove
// without a second removal.
void WWIISDepthCharge::LeaveScene()
{
    SDepthChargeObject* body = GetCharge();
    if (m_bInScene && s_pScene && body && body->GetRenderObject())
        s_pScene->RemoveObject(body->GetRenderObject());
    m_bInScene = false;
}

void WWIISDepthCharge::OnRemove()
{
    LeaveScene();
    if (SDepthChargeObject* body = GetCharge()) {
        delete body->GetRenderObject();
        // The body outlives this call and is deleted by the destructor, which deletes the render
        // object again. The null makes that second delete do nothing.
        body->SetRenderObject(nullptr);
    }
}

bool WWIISDepthCharge::HasReachedFuseDepth() const
{
    const SDepthChargeObject* body = GetCharge();
    // Height counts upward from the sea at 0, so a fuse of 50 is reached at y = -50 or below. A
    // finished charge answers false, which keeps it from going off twice.
    return !IsFinished() && body && body->GetLocalPosition().y <= -m_fFuseDepth;
}

// The fuse depth, the sink rate and the flight must be set before this runs. A fuse of 50 at a
// sink rate of 2.5 with 3 s to the surface gives 50 / 2.5 + 3 = 23 s. A sink rate of zero leaves
// just the time to the surface. The result is an estimate: OnUpdate sets the charge off by depth,
// not by this time.
void WWIISDepthCharge::ComputeDetonationTime()
{
    const SDepthChargeObject* body = GetCharge();
    const float sink = body ? body->GetSinkRate() : 0.0f;
    const float surface = body ? body->GetTimeToSurface() : 0.0f;
    m_fDetonationTime = (sink > 0.0f ? m_fFuseDepth / sink : 0.0f) + surface;
}

void WWIISDepthCharge::OnLaunch()
{
    SWeapon* weapon = m_pWeapon;
    SDepthChargeObject* body = GetCharge();
    SUnit* unit = weapon ? weapon->GetUnit() : nullptr;
    if (!weapon || !body) {
        if (weapon)
            weapon->Launch(this);
        Finish();
        return;
    }
    // A weapon of another class has no such settings, so 50 stands in for both the depth and the
    // throw.
    const WWIISWeaponDepthCharge* mount = dynamic_cast<const WWIISWeaponDepthCharge*>(weapon);
    const float depth = mount ? mount->m_fDepthSetting : 50.0f;
    const float throwRange = mount ? mount->m_fThrowSetting : 50.0f;
    const float e = weapon->m_fElevationError;
    // The elevation error scatters the fuse: with an error of 0.1 and a setting of 50 it falls
    // between 50 and 55. The floor of 0 keeps a negative result from putting the fuse above the
    // sea.
    m_fFuseDepth = std::max(depth + e * (1.0f - Draw()) * depth, 0.0f);

    SObject* hull = unit ? unit->GetPhysicsObject() : nullptr;
    // The train is measured from the ship's bow, so the ship's heading is added to get a direction
    // in the world.
    const float train = mount ? mount->GetMountTrain() : weapon->GetTrain();
    const float heading = (hull ? hull->GetHeading(true) : 0.0f) + train;
    const float cast = throwRange + e * (1.0f - Draw()) * throwRange;
    const float v = std::sqrt(std::max(SDepthChargeObject::GRAVITY * cast, 0.0f));
    // The sideways part has length 1 and so has the upward part, so the charge leaves at 45
    // degrees as seen from the ship. The ship's own velocity is added afterwards.
    RVector3 velocity = RVector3(std::sin(heading), 1.0f, std::cos(heading)) * v;
    if (hull)
        velocity += hull->GetVelocity(true);
    m_fSpeed = velocity.Length();

    // Without a mount the charge starts at the ship's position, and without a ship at the origin.
    RVector3 from;
    if (weapon->GetSubObject())
        from = weapon->GetPosition();
    else if (hull)
        from = hull->GetWorldPosition();
    body->SetLocalPosition(from);
    body->StartFlight(velocity);
    m_fTimeOfFlight = 0.0f;
    // Must follow StartFlight and the fuse setting, since the estimate is read from both.
    ComputeDetonationTime();
    body->SetLastUpdate(g_pWorld ? g_pWorld->GetTime() : 0.0);
    body->UpdateGroundInfo();
    body->SetAngularVelocity(RVector3(Draw(), Draw(), Draw()) * c_fHalfPi);
    // The weapon is handed the charge last, when its place, velocity and fuse are complete.
    weapon->Launch(this);
}

void WWIISDepthCharge::OnUpdate()
{
    if (IsFinished())
        return;
    m_fTimeOfFlight += g_pWorld ? g_pWorld->GetTimeStep() : 0.0f;
    // The body moves before the depth is tested, so the charge goes off in the same step in which
    // it passes its fuse depth. With a fuse of 50, a step from -49.9 to -50.3 sets it off at 50.3.
    if (SDepthChargeObject* body = GetCharge())
        body->Update(false);
    if (HasReachedFuseDepth())
        Detonate();
}

void WWIISDepthCharge::Detonate()
{
    SDepthChargeObject* body = GetCharge();
    SUnit* launcher = m_pWeapon ? m_pWeapon->GetUnit() : nullptr;
    if (!body || IsFinished())
        return;
    const SGeoPosition where = body->GetGeoPosition(true);
    // Hits and deafening are worked out only where the launching unit is not remote. For a remote
    // launcher, or none, the charge still posts its event below and finishes.
    if (launcher && !launcher->IsRemote() && g_pWorld) {
        launcher->PostDetonation(this);
        SUnit* player = g_pWorld->GetPlayerUnit();
        const float now = g_pWorld->GetTime();
        const RVector3 at = body->GetWorldPosition();
        for (int i = 0; i < g_pWorld->GetUnitCount(); ++i) {
            SUnit* u = g_pWorld->GetUnit(i);
            SObject* hull = u ? u->GetPhysicsObject() : nullptr;
            if (!hull)
                continue;
            // Its own charges spare the launching ship, unless the player sails it.
            if (u != launcher || u == player)
                body->CheckCollision(hull);
            // Squared distances are compared, which saves a square root: 2000 m becomes 4,000,000.
            // The launching ship is not excepted here, so its sonars are deafened even when the
            // blast spares its hull.
            const float d2 = (hull->GetWorldPosition() - at).LengthSquared();
            if (d2 < DEAFENING_RANGE * DEAFENING_RANGE)
                for (SSystem* s = u->m_pSensors; s; s = s->GetNext())
                    if (s->GetType() == SENSOR_TYPE_SONAR)
                        if (SSensorSonar* sonar = dynamic_cast<SSensorSonar*>(s))
                            sonar->m_fDeafenedTime = now;
        }
    }
    if (g_pWorld) {
        // Built in memory from NewPayload because the event owns its payload; it must not be
        // deleted here.
        SDepthChargeDetonation* blast
            = new (SWorldEvent::NewPayload(sizeof(SDepthChargeDetonation))) SDepthChargeDetonation();
        blast->record.nAmmoType = (int32_t)m_uType;
        blast->record.dLongitude = where.GetLongitude();
        blast->record.dLatitude = where.GetLatitude();
        blast->record.dHeight = where.GetHeight();
        blast->record.nPacked = (int32_t)GetKey();
        blast->nLauncherId = launcher ? launcher->GetID() : 0;
        blast->uWeaponNumber = m_pWeapon ? m_pWeapon->GetNumber() : 0;
        SWorldEvent e;
        e.m_nKind = WORLD_EVENT_DC_DETONATION;
        e.m_pSubject = launcher;
        e.m_pObject = body;
        e.m_pPayload = blast;
        g_pWorld->PostEvent(e);
    }
    Finish();
    m_fTimeOfFlight = 0.0f;
}

// ---- Launch record -------------------------------------------------------------

void WWIISDepthCharge::FillLaunchRecord(SLaunchRecord* record)
{
    SDepthChargeObject* body = GetCharge();
    if (!record || !body)
        return;
    record->pWeapon = m_pWeapon;
    const SGeoPosition& g = body->GetGeoPosition(true);
    record->dLongitude = g.GetLongitude();
    record->dLatitude = g.GetLatitude();
    record->dHeight = g.GetHeight();
    const RVector3& v = body->GetVelocity(false);
    record->aValues[0] = v.x;
    record->aValues[1] = v.y;
    record->aValues[2] = v.z;
    // The two settings travel as raw float bits in integer words. ApplyLaunchRecord reads the same
    // slots, sink rate in word 0 and fuse depth in word 1, so both methods must change together.
    record->aWords[0] = BitsOfFloat(body->GetSinkRate());
    record->aWords[1] = BitsOfFloat(m_fFuseDepth);
}

void WWIISDepthCharge::ApplyLaunchRecord(const SLaunchRecord* record)
{
    SDepthChargeObject* body = GetCharge();
    if (!record || !body)
        return;
    m_pWeapon = record->pWeapon;
    // What a peer sends is checked: a charge that cannot fly goes off where it is.
    const double place[3] = { record->dLongitude, record->dLatitude, record->dHeight };
    const float values[3] = { record->aValues[0], record->aValues[1], record->aValues[2] };
    const float sink = FloatOfBits(record->aWords[0]);
    const float fuse = FloatOfBits(record->aWords[1]);
    // Longitude may run to 360 either way and latitude to 90; the height need only be finite. This
    // must come before the clamps below, since a NaN would pass through std::clamp.
    const bool sound = std::all_of(place, place + 3, [](double d) { return std::isfinite(d); })
        && std::fabs(place[0]) <= 360.0 && std::fabs(place[1]) <= 90.0
        && std::all_of(values, values + 3, [](float f) { return std::isfinite(f); }) && std::isfinite(sink)
        && std::isfinite(fuse);
    if (!sound) {
        LogPrintf("Depth-charge launch record refused: a position, speed or setting is not a number\n");
        // Finish alone ends the charge here: Detonate is not called, so no unit is hit and no
        // event is posted.
        Finish();
        return;
    }
    body->SetGeoPosition(SGeoPosition(place[0], place[1], place[2]));
    body->StartFlight(RVector3(values[0], values[1], values[2]));
    // The lower bound of 0.1 keeps the charge sinking, so that it reaches its fuse depth and the
    // division in ComputeDetonationTime has a positive divisor.
    body->SetSinkRate(std::clamp(sink, 0.1f, SDepthChargeObject::MAX_SINK_RATE));
    m_fFuseDepth = std::max(fuse, 0.0f);
    m_fTimeOfFlight = 0.0f;
    body->SetLastUpdate(g_pWorld ? g_pWorld->GetTime() : 0.0);
    ComputeDetonationTime();
}

// ---- State block ---------------------------------------------------------------------

int WWIISDepthCharge::Store(PFile* file)
{
    int n = SProjectile::Store(file);
    SDepthChargeObject* body = GetCharge();
    // Stands in for a missing body so that the block keeps its layout, as Load reads a body in
    // each case.
    SDepthChargeObject empty;
    n += (body ? body : &empty)->Store(file);
    const float whole = std::trunc(m_fFuseDepth);
    // The fuse is saved in whole metres: 52.7 becomes 52. The clamp comes before the cast because
    // converting a float outside the range of int16_t is undefined.
    const int16_t fuse = (int16_t)std::clamp(whole, -32768.0f, 32767.0f);
    n += WriteBigEndian16(file, &fuse);
    // The time is written only after a fuse other than zero, and Load tests the same value to know
    // whether to read it.
    if (fuse != 0)
        n += WriteBigEndian32(file, &m_fDetonationTime);
    return WriteStateSize(file, n);
}

int WWIISDepthCharge::Load(PFile* file)
{
    const int base = SProjectile::Load(file);
    if (base < 0)
        return -1;
    // Read into a fresh body, so that the old body, the fuse and the detonation time stay in place
    // until the block has passed its checks. The base fields have already been loaded by then.
    SDepthChargeObject* body = new SDepthChargeObject();
    int n = base;
    int16_t fuse = 0;
    float when = 0.0f;
    bool failed = false;
    {
        UStateReadScope scope(file);
        const int m = body->Load(file);
        n += m < 0 ? 0 : m;
        if (!scope.Failed()) {
            n += ReadBigEndian16(file, &fuse);
            if (fuse != 0)
                n += ReadBigEndian(file, &when);
            // Each check runs only while nothing has failed, which keeps the first error. The
            // flight-time test is written as a negated range so that a NaN is refused too.
            if (!scope.Failed() && !std::isfinite(when))
                STATE_READ_FAULT(file, "depth-charge detonation time that is not a number");
            // No charge is on its way longer than it takes the slowest to
            // sink to the deepest setting.
            if (!scope.Failed() && !(m_fTimeOfFlight >= -1.0f && m_fTimeOfFlight <= MAX_TIME_IN_FLIGHT))
                STATE_READ_FAULT(file, "depth charge longer on its way than any sinks");
            n = STATE_READ_SIZE(file, n);
        }
        if (scope.Failed()) {
            LogPrintf("Depth-charge block refused: %s\n", scope.GetError());
            failed = true;
        }
    }
    if (failed) {
        delete body;
        // The scope above has closed, so this looks for one opened by a caller and passes the
        // failure on to it.
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, "damaged depth charge");
        return -1;
    }
    // Must come before the swap, since LeaveScene finds the render object through the old body.
    LeaveScene();
    if (SDepthChargeObject* old = GetCharge())
        delete old->GetRenderObject();
    delete m_pBody;
    body->SetOwnerProjectile(this);
    m_pBody = body;
    m_fFuseDepth = (float)fuse;
    m_fDetonationTime = when;
    return n;
}
