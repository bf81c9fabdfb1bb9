// The sky dome: hemispheres coloured from the zenith to the horizon.
#include "scene/RSkyDome.h"

#include "engine/PLog.h"
#include "render/BEngine.h"
#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RSphere.h"
#include "scene/RTransform.h"

namespace {

TPtr<RMaterialLibrary> Handle(RMaterialLibrary* library)
{
    TPtr<RMaterialLibrary> h;
    h = library;
    return h;
}

// Does nothing for a sphere that was not built or has no vertices; otherwise the list stays locked
// for the whole run of writes.
void Paint(RSphere* sphere, uint32_t colour)
{
    if (!sphere || !sphere->m_pVertexList)
        return;
    BVertexList* v = sphere->m_pVertexList;
    v->Lock();
    for (int32_t i = 0; i < v->m_nCount; ++i)
        v->SetColor(i, colour);
    v->Unlock();
}

uint32_t Opaque(const UColor* c)
{
    // Forces the alpha byte to full, so 0x00204060 becomes 0xFF204060.
    return c->GetValue() | 0xFF000000u;
}

} // namespace

// Builds either one whole sphere or two halves, and the other methods choose their path by which
// exists. The ring start skips all strips but the last, each holding two vertices per column edge:
// 16 columns and 8 rows give 2 x 7 x 17 = 238.
RSkyDome::RSkyDome(
    RMaterialLibrary* library, int32_t material, float radius, int32_t columns, int32_t rows, bool whole)
    : RObject(ROBJ_TRANSFORM, nullptr, Handle(library))
    , m_nMaterial(material)
    , m_nRingStart(2 * (rows - 1) * (columns + 1))
    , m_nColumns(columns)
{
    if (whole) {
        m_pSphere = new RSphere(SPHERE_FULL, columns, rows, material, 0xFFFFFFFFu, true, false, radius);
    } else {
        m_pUpper = new RSphere(SPHERE_UPPER, columns, rows, material, 0xFFFFFFFFu, true, false, radius);
        m_pLower = new RSphere(SPHERE_LOWER, columns, rows, material, 0xFFFFFFFFu, true, false, radius);
    }
}

RSkyDome::~RSkyDome()
{
    // The dome owns its spheres.
    delete m_pSphere;
    delete m_pUpper;
    delete m_pLower;
}

void RSkyDome::Update(float) { }

bool RSkyDome::IsObject()
{
    return true;
}

void RSkyDome::BindParts() { }

// Paints a half completely, its horizon ring included, so SetRingColor has to come after it. With
// a whole sphere the lower flag has no effect.
void RSkyDome::SetColor(const UColor* c, bool lower)
{
    const uint32_t colour = Opaque(c);
    if (m_pSphere)
        Paint(m_pSphere, colour);
    else
        Paint(lower ? m_pLower : m_pUpper, colour);
}

void RSkyDome::SetRingColor(const UColor* c, bool lower)
{
    RSphere* half = lower ? m_pLower : m_pUpper;
    // A whole sphere has no horizon ring to colour, so the call is ignored.
    if (m_pSphere || !half || !half->m_pVertexList)
        return;
    const uint32_t colour = Opaque(c);
    BVertexList* v = half->m_pVertexList;
    v->Lock();
    // The upper half's last strip holds the horizon vertex first of each
    // pair, the lower half's second.
    for (int32_t i = 0; i <= m_nColumns; ++i) {
        // Vertices come in pairs, one pair per column edge, with one more edge than columns. From
        // a start of 238, i = 2 gives 242 for the upper half and 243 for the lower.
        const int32_t index = m_nRingStart + 2 * i + (lower ? 1 : 0);
        if (index < v->m_nCount)
            v->SetColor(index, colour);
    }
    v->Unlock();
}

void RSkyDome::Draw(RCamera* camera, RDeferredList* list)
{
    // Centred under the camera, and sunk or raised a little so that the
    // horizon ring stays at the horizon whichever side of the sea it looks from.
    if (camera) {
        const RVector3& c = camera->GetPosition();
        // A camera exactly at height 0 counts as above the sea and sinks the dome by 100.
        SetPosition(RVector3(c.x, c.y >= 0.0f ? -100.0f : 100.0f, c.z));
    }
    RObject::Draw(camera, list);
    if (!m_pTransform)
        FatalError(-1, "m_pTransform == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // Has to follow SetPosition and come before the world transform is read, or the dome would be
    // drawn where it stood before.
    m_pTransform->Update(false);
    if (g_pEngine) {
        // Clip plane 0 is not switched back on in this method, so a later draw that needs it must
        // enable it itself.
        g_pEngine->EnableClipPlane(0, false);
        g_pEngine->SetBatchFlag(false);
        g_pEngine->SetWorldTransform(m_pTransform->m_mWorldRotation, m_pTransform->m_vWorldPosition);
    }
    if (m_pSphere) {
        m_pSphere->Draw(camera, this, true, 0);
    } else {
        m_pUpper->Draw(camera, this, true, 0);
        m_pLower->Draw(camera, this, true, 0);
    }
    if (g_pEngine)
        g_pEngine->EndBatch();
}
