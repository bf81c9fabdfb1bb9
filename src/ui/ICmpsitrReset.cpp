// The front end rebuilds the compositor's layers when its display starts.
#include "engine/PLog.h"
#include "ui/ICmpsitr.h"
#include "ui/IOverlay.h"

// Overlays are only unlinked and set back to layer 0, not deleted, so they outlive the layers that
// held them.
void ICmpsitr::Reset()
{
    for (Layer* layer = m_pFirstLayer; layer != nullptr;) {
        // Saved before the delete below, since layer->next cannot be read once the layer is freed.
        Layer* next = layer->next;
        for (IOverlay* overlay = layer->first; overlay != nullptr;) {
            IOverlay* following = overlay->m_pNextInLayer;
            overlay->m_pNextInLayer = nullptr;
            overlay->m_pPrevInLayer = nullptr;
            overlay->m_nLayer = 0;
            overlay = following;
        }
        delete layer;
        layer = next;
    }
    m_pFirstLayer = NewLayer(nullptr);
    if (m_pFirstLayer == nullptr)
        FatalError(-1, "(m_pFirstLayer==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_pLastLayer = new Layer;
    if (m_pLastLayer == nullptr)
        FatalError(-1, "(m_pLastLayer==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_pLastLayer->id = LAYER_LAST;
    // The two end layers are joined directly, so the rebuilt list holds nothing between them.
    m_pFirstLayer->next = m_pLastLayer;
    m_pLastLayer->prev = m_pFirstLayer;
    m_pCurrentLayer = m_pFirstLayer;
    // Mouse capture and hover targets from before the rebuild are dropped too.
    m_pCapturedOverlay = nullptr;
    m_pCapturedControl = nullptr;
    c_pMouseOver = nullptr;
    c_pHoverOverlay = nullptr;
    c_pHoverControl = nullptr;
}
