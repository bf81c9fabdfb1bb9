// Game messages from a peer during a mission, through the session's one way
// in: any bytes are applied whole or refused, and nothing they say ends the
// program. The first byte picks the sender: the host, the player whose boat
// is the world's second unit, or a player of no standing; the world holds
// three units, the last two simulated elsewhere (the second by its player,
// the third by the host), so every reader meets both its rightful source and
// a refused one.
#include <cstddef>
#include <cstdint>

#include "net/CNetSession.h"
#include "support/FuzzWorld.h"
#include "systems/SCompartment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("netgamemessage");
    static CNetSession* session = [] {
        auto* s = new CNetSession;
        s->SetHost(true);
        std::map<std::string, CMultiUnit> units;
        units[g_pWorld->GetUnit(1)->GetName()].m_dpnidOwner = 78;
        units[g_pWorld->GetUnit(1)->GetName()].m_nPlayerSide = 1;
        s->SetGameSetup(CMultiSettings(), { { 78, "Prien" }, { 77, "Schepke" } }, units);
        for (int i = 1; i < 3; ++i) {
            SUnit* u = g_pWorld->GetUnit(i);
            u->SetControlFlags(UNIT_CTRL_REMOTE);
            u->AddSystem(new SCompartment(u));
            s->OnUnitAdded(u);
        }
        return s;
    }();
    if (size < 2)
        return 0;
    const DPNID sender = (data[0] & 1) != 0 ? session->GetLocalPlayerId() : (data[0] & 2) != 0 ? 78 : 77;
    FieldStream in(data + 1, size - 1);
    session->DispatchGameMessage(in, sender);
    return 0;
}
