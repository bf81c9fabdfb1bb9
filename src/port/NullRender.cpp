/*
 * Holds a device's bookkeeping without any drawing: a scene flag, a list of state values and a log
 * of calls. Calls enter the log through Record, RecordF adds floats to the entry Record has just
 * made, and CountCalls and FindLast search it by name.
 */
#include "port/NullRender.h"

namespace port {

namespace {
// Calls kept before the oldest half is dropped, so that a long run with
// recording on stays bounded.
constexpr size_t CALL_LOG_MAX = 1u << 20;
} // namespace

NullRenderCaps NullRenderDefaultCaps()
{
    // Bits 1 to 9 are set and bit 0 stays clear, which gives 0x3FE.
    NullRenderCaps caps;
    caps.textureFormats = 0;
    for (int code = 1; code <= 9; ++code)
        caps.textureFormats |= 1u << code;
    return caps;
}

NullRender::NullRender(const NullRenderCaps& caps)
    : m_caps(caps)
{
}

bool NullRender::BeginScene()
{
    if (m_bInScene)
        return false;
    m_bInScene = true;
    return true;
}

bool NullRender::EndScene()
{
    if (!m_bInScene)
        return false;
    m_bInScene = false;
    return true;
}

void NullRender::SetState(uint32_t state, uint64_t value)
{
    // Updating in place keeps one entry per state, so GetState can stop at its first match.
    for (auto& s : m_aStates)
        if (s.first == state) {
            s.second = value;
            return;
        }
    m_aStates.emplace_back(state, value);
}

uint64_t NullRender::GetState(uint32_t state) const
{
    for (const auto& s : m_aStates)
        if (s.first == state)
            return s.second;
    // A state that was never set reads the same as one set to 0.
    return 0;
}

void NullRender::Record(const char* op, int64_t a, int64_t b, int64_t c, int64_t d)
{
    if (!m_bRecording)
        return;
    // At 1048576 calls the oldest 524288 go, so counts cover only what is still kept.
    if (m_aCalls.size() >= CALL_LOG_MAX)
        m_aCalls.erase(m_aCalls.begin(), m_aCalls.begin() + CALL_LOG_MAX / 2);
    NullRenderCall call;
    call.op = op;
    call.i[0] = a;
    call.i[1] = b;
    call.i[2] = c;
    call.i[3] = d;
    m_aCalls.push_back(std::move(call));
}

void NullRender::RecordF(const char* op, float a, float b, float c, float d, int64_t i)
{
    if (!m_bRecording)
        return;
    // Record must have appended an entry for back() to be the right one, hence the recording check
    // above.
    Record(op, i);
    NullRenderCall& call = m_aCalls.back();
    call.f[0] = a;
    call.f[1] = b;
    call.f[2] = c;
    call.f[3] = d;
}

int32_t NullRender::CountCalls(const char* op) const
{
    int32_t n = 0;
    for (const NullRenderCall& c : m_aCalls)
        if (c.op == op)
            ++n;
    return n;
}

// The pointer goes into the log's vector, so a later Record or ClearCalls can leave it dangling.
const NullRenderCall* NullRender::FindLast(const char* op) const
{
    for (auto it = m_aCalls.rbegin(); it != m_aCalls.rend(); ++it)
        if (it->op == op)
            return &*it;
    return nullptr;
}

} // namespace port
