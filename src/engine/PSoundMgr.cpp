/*
 * Opens the sound device and shares out a fixed number of 2D and 3D channels among the sounds that
 * want to play. A play call looks for an empty channel in its group, else takes over a less
 * important or less audible one, and returns an id by which the sound can be found, changed or
 * stopped later. A channel holds either the owner's original or a duplicate made here, and only
 * duplicates are deleted here. Update must run regularly: it empties channels whose sounds have
 * ended, commits 3D changes and starts the pending stream. One stream plays beside the channels
 * under an id of its own.
 */
#include "engine/PSoundMgr.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PLog.h"
#include "engine/PSound.h"
#include "engine/PSoundStream.h"
#include "engine/RMatrix3.h"
#include "engine/RVector3.h"

// PSound::Load also reads this pointer and makes no buffer while it is null, so the manager has to
// open the device before sounds are loaded.
port::AudioDevice* g_pDirectSound = nullptr;
PSoundMgr* g_pSoundMgr = nullptr;

namespace {

// More channels than any mixer plays at once; a larger configured number is
// a damaged setting, not a wish.
constexpr int32_t CHANNELS_MAX = 256;
constexpr int LEVEL_FULL = 256;
constexpr int32_t MASTER_FLOOR = -2000;

// Zero or a negative setting means the default count; 1000 is cut to 256.
int32_t ChannelCount(int32_t configured)
{
    if (configured <= 0)
        return PSoundMgr::DEFAULT_CHANNELS;
    return std::min(configured, CHANNELS_MAX);
}

int ClampLevel(int32_t level)
{
    return int(std::clamp<int32_t>(level, 0, LEVEL_FULL));
}

// The caller passes its own line, so the report points at the table that could not be allocated.
[[noreturn]] void AllocationFailed(const char* text, int line)
{
    FatalError(0, text, line, KV_SOURCE_FILE, __TIMESTAMP__);
}

// Empties a channel: its sound stops, and a copy made for the channel goes
// with it (an original belongs to its owner).
template <class T> void FreeChannel(T*& channel)
{
    T* sound = channel;
    // The slot is emptied before the delete, because the destructor calls OnSoundDeleted, which
    // searches the tables for this pointer.
    channel = nullptr;
    if (!sound)
        return;
    sound->Stop();
    if (sound->m_pSource)
        delete sound;
}

// The sound on a channel is the one asked about or a copy made of it.
bool PlaysSound(const PSound* playing, const PSound* sound)
{
    return playing && (playing == sound || playing->m_pSource == sound);
}

} // namespace

PSoundMgr::PSoundMgr(int count2D, int count3D)
    : m_nSoundCnt(count2D)
    , m_nSound3DCnt(count3D)
{
    // Initialize must come first: it replaces both counts with the configured ones, and the tables
    // below are sized by them.
    m_bReady = Initialize();
    if (!m_bReady)
        return;

    m_aSoundTable = new (std::nothrow) PSound*[size_t(m_nSoundCnt)];
    if (!m_aSoundTable)
        AllocationFailed("(m_aSoundTable==NULL)", __LINE__);
    m_aGroupAssignments = new (std::nothrow) int16_t[size_t(m_nSoundCnt)];
    if (!m_aGroupAssignments)
        AllocationFailed("(m_aGroupAssignments==NULL)", __LINE__);
    m_aSound3DTable = new (std::nothrow) PSound3D*[size_t(m_nSound3DCnt)];
    if (!m_aSound3DTable)
        AllocationFailed("(m_aSound3DTable==NULL)", __LINE__);
    m_aGroup3DAssignments = new (std::nothrow) int16_t[size_t(m_nSound3DCnt)];
    if (!m_aGroup3DAssignments)
        AllocationFailed("(m_aGroup3DAssignments==NULL)", __LINE__);
    // Null marks an empty channel and group 0 one that nobody has reserved, so at the start every
    // channel is free for general use.
    std::fill(m_aSoundTable, m_aSoundTable + m_nSoundCnt, nullptr);
    std::fill(m_aGroupAssignments, m_aGroupAssignments + m_nSoundCnt, int16_t(0));
    std::fill(m_aSound3DTable, m_aSound3DTable + m_nSound3DCnt, nullptr);
    std::fill(m_aGroup3DAssignments, m_aGroup3DAssignments + m_nSound3DCnt, int16_t(0));
}

// Picks the device in steps: the silent one if requested, else the configured one, else the
// default, and the silent one again if the default cannot be opened. It fails only when even that
// gives no device. A device that is already open or a missing configuration is fatal.
bool PSoundMgr::Initialize()
{
    if (g_pDirectSound != nullptr)
        FatalError(-1, "pDS != 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (g_pConfig == nullptr)
        FatalError(-1, "g_pConfig == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);

    if (port::AudioNullRequested()) {
        g_pDirectSound = port::AudioOpenNullDevice();
        LogPrintf("PSoundMgr: the silent sound device was asked for\n");
    } else if (g_pConfig->m_nDSoundDevice > 0) {
        // Entry 0 of the list is the default device, so the setting 1 picks
        // the second device listed.
        std::vector<std::string> devices = port::AudioEnumerateDevices();
        int32_t chosen = g_pConfig->m_nDSoundDevice;
        // With three devices listed, the settings 1 and 2 open an entry, while 3 is out of range
        // and leads to the default device below.
        if (size_t(chosen) < devices.size()) {
            g_pDirectSound = port::AudioOpenDevice(chosen);
            if (!g_pDirectSound)
                LogPrintf("PSoundMgr: cannot open sound device %d (%s); trying the default device\n", chosen,
                    port::AudioLastError().c_str());
        } else {
            LogPrintf("PSoundMgr: there is no sound device %d; using the default device\n", chosen);
        }
    }

    m_nSoundCnt = g_pConfig->m_nDSoundChan2D;
    m_nSound3DCnt = g_pConfig->m_nDSoundChan3D;

    if (!g_pDirectSound) {
        g_pDirectSound = port::AudioOpenDevice(0);
        if (!g_pDirectSound) {
            // A machine without sound still plays the game.
            LogPrintf("PSoundMgr: no sound device could be opened (%s); sound is silent\n",
                port::AudioLastError().c_str());
            g_pDirectSound = port::AudioOpenNullDevice();
        }
    }
    if (!g_pDirectSound)
        return false;

    m_nSoundCnt = ChannelCount(m_nSoundCnt);
    m_nSound3DCnt = ChannelCount(m_nSound3DCnt);
    LogPrintf("PSoundMgr: sound device \"%s\", %d 2D and %d 3D channels\n", port::AudioDeviceName().c_str(),
        int(m_nSoundCnt), int(m_nSound3DCnt));

    SetMasterVolume(ClampLevel(g_pConfig->m_nDSoundMaster));
    return true;
}

// Sounds are stopped while the device is still open, and the device is closed last. Clearing the
// global pointer lets a later manager pass the check in Initialize.
PSoundMgr::~PSoundMgr()
{
    if (m_pStream) {
        m_pStream->Stop();
        m_pStream = nullptr;
    }
    StopPrimary();
    // Duplicates are ours; every other sound belongs to its owner, which
    // deletes it later: it only stops here.
    for (int i = 0; m_aSoundTable && i < m_nSoundCnt; ++i)
        if (m_aSoundTable[i])
            FreeChannel2D(i);
    for (int i = 0; m_aSound3DTable && i < m_nSound3DCnt; ++i)
        if (m_aSound3DTable[i])
            FreeChannel3D(i);
    delete[] m_aSoundTable;
    delete[] m_aGroupAssignments;
    delete[] m_aSound3DTable;
    delete[] m_aGroup3DAssignments;
    m_aSoundTable = nullptr;
    m_aGroupAssignments = nullptr;
    m_aSound3DTable = nullptr;
    m_aGroup3DAssignments = nullptr;
    m_bListener = false;
    if (g_pDirectSound) {
        port::AudioCloseDevice(g_pDirectSound);
        g_pDirectSound = nullptr;
    }
}

// Sends the master volume to the device again, so the gain in force matches the stored value.
void PSoundMgr::StartPrimary()
{
    if (!m_bReady)
        return;
    m_bPrimaryPlaying = true;
    port::AudioListenerSetGain(m_nMasterVolume);
}

// The output goes on while sounds play (as a primary buffer does); only the
// flag says it was stopped.
void PSoundMgr::StopPrimary()
{
    m_bPrimaryPlaying = false;
}

void PSoundMgr::SetMasterVolume(int level)
{
    m_nMasterVolume = SoundLevelToVolume(level, MASTER_FLOOR);
    // Initialize calls this before the constructor has stored m_bReady, so an open device is
    // enough to pass the gain on.
    if (m_bReady || g_pDirectSound)
        port::AudioListenerSetGain(m_nMasterVolume);
}

// Ids run from 1 to just below STREAM_ID and then start at 1 again. Zero and negative numbers are
// never given out, which leaves -1 free to mean that nothing is playing. Both tables draw on this
// one counter, so a lookup needs no hint about the kind of sound.
int32_t PSoundMgr::NextPlayId()
{
    // The stream's id is never handed out.
    if (m_nNextPlayId >= STREAM_ID || m_nNextPlayId <= 0)
        m_nNextPlayId = 1;
    return m_nNextPlayId++;
}

void PSoundMgr::FreeChannel2D(int channel)
{
    FreeChannel(m_aSoundTable[channel]);
}

void PSoundMgr::FreeChannel3D(int channel)
{
    FreeChannel(m_aSound3DTable[channel]);
}

// Returns the play id, or -1 when the sound has no buffer or its group has no channel to give.
// Only channels of the given group are considered, whether empty or taken over.
int PSoundMgr::Play(PSound* sound, bool loop, int priority, int group, int volume, int pitch)
{
    if (!m_aSoundTable || !sound || !sound->HasBuffer())
        return -1;

    int channel = -1;
    for (int i = 0; i < m_nSoundCnt; ++i) {
        if (m_aGroupAssignments[i] == group && !m_aSoundTable[i]) {
            channel = i;
            break;
        }
    }
    if (channel < 0) {
        // Take over the least important sound that is not more important
        // than this one; sounds of priority 11 and above are never taken.
        for (int i = 0; i < m_nSoundCnt; ++i) {
            if (m_aGroupAssignments[i] != group)
                continue;
            // No null test is needed here: the search above found no empty channel in this group.
            int32_t p = m_aSoundTable[i]->m_nPriority;
            if (p > priority || p >= PRIORITY_KEEP)
                continue;
            // With priorities 5, 3 and 3 on the channels and a new sound of 4, the 5 is passed
            // over and the first 3 is taken. An equal priority may be taken over as well.
            if (channel < 0 || p < m_aSoundTable[channel]->m_nPriority)
                channel = i;
        }
        if (channel < 0 || m_aSoundTable[channel]->m_nPriority > priority)
            return -1;
    }

    PSound* play = sound;
    // If the chosen channel already holds this very sound, it is simply started again there under
    // a new id.
    if (m_aSoundTable[channel] != sound) {
        for (int i = 0; i < m_nSoundCnt; ++i) {
            // A sound has one source and can play only once at a time, so when it is busy on
            // another channel a duplicate plays instead. The cast keeps a 3D sound's copy a 3D
            // sound.
            if (i != channel && m_aSoundTable[i] == sound) {
                if (auto* sound3D = dynamic_cast<PSound3D*>(sound))
                    play = new PSound3D(*sound3D);
                else
                    play = new PSound(*sound);
                break;
            }
        }
        FreeChannel2D(channel);
        m_aSoundTable[channel] = play;
    }

    play->m_nPriority = priority;
    play->m_nPlayId = NextPlayId();
    // A 3D sound played through a 2D channel is heard without regard to its position.
    if (auto* play3D = dynamic_cast<PSound3D*>(play))
        play3D->Enable3D(false);
    // Play has to come before SetPitch, which does nothing for a sound that is not running.
    play->Play(loop);
    play->SetVolume(volume);
    play->SetPitch(pitch);
    CheckDevice();
    return play->m_nPlayId;
}

// Works like Play, but sounds compete by estimated audibility instead of priority. Returns -1 when
// the sound is out of range, cannot be copied or finds no channel.
int PSoundMgr::Play3D(
    PSound3D* sound, float x, float y, float z, bool loop, int loudness, int group, int volume)
{
    if (!m_aSound3DTable || !sound || !sound->HasBuffer())
        return -1;

    // The distance is measured from the position last given to SetListener.
    double dx = double(x) - m_fListenerPos[0];
    double dy = double(y) - m_fListenerPos[1];
    double dz = double(z) - m_fListenerPos[2];
    float distance = float(std::sqrt(dx * dx + dy * dy + dz * dz));
    // Such a sound could not be heard at this distance, so it does not take a channel from
    // another.
    if (sound->m_bMuteAtMaxDistance && distance > sound->m_fMaxDistance)
        return -1;
    float audibility = sound->GetAudibility(distance, loudness);

    int channel = -1;
    for (int i = 0; i < m_nSound3DCnt; ++i) {
        if (m_aGroup3DAssignments[i] == group && !m_aSound3DTable[i]) {
            channel = i;
            break;
        }
    }
    if (channel < 0) {
        // Take over the channel of the sound that is hardest to hear, when
        // it is harder to hear than this one.
        float lowest = 1e9f;
        for (int i = 0; i < m_nSound3DCnt; ++i) {
            if (m_aGroup3DAssignments[i] != group)
                continue;
            const PSound3D* other = m_aSound3DTable[i];
            // For sounds on 3D channels m_nPriority holds the loudness they were started with.
            float a = other->GetAudibility(other->m_fDistance, other->m_nPriority);
            // A new sound of audibility 5 facing channels at 8, 4 and 2 takes the one at 2. An
            // equally audible sound keeps its channel.
            if (a < audibility && a < lowest) {
                lowest = a;
                channel = i;
            }
        }
        if (channel < 0)
            return -1;
    }

    PSound3D* play = sound;
    if (m_aSound3DTable[channel] != sound) {
        for (int i = 0; i < m_nSound3DCnt; ++i) {
            if (i != channel && m_aSound3DTable[i] == sound) {
                play = new PSound3D(*sound);
                // The copy is checked before the channel is emptied, so a failed copy does not
                // cost another sound its place.
                if (!play->HasBuffer()) {
                    delete play;
                    return -1;
                }
                break;
            }
        }
        FreeChannel3D(channel);
        m_aSound3DTable[channel] = play;
    }

    // A new source starts silent and a reused one still has its old place, so volume, position and
    // velocity are all set before the start.
    play->Enable3D(m_b3DEnabled);
    play->SetVolume(volume);
    play->SetPosition(x, y, z);
    play->SetVelocity(0.0f, 0.0f, 0.0f);
    // Loudness and distance are stored so that later calls can weigh this sound against theirs.
    play->m_nPriority = loudness;
    play->m_fDistance = distance;
    // The new sound's place must be in force before it starts, listener or not.
    port::AudioCommitDeferred();
    play->m_nPlayId = NextPlayId();
    play->Play(loop);
    CheckDevice();
    return play->m_nPlayId;
}

// Play3D resets the velocity and may have started a duplicate, so the velocity and owner are given
// to the object that the id finds, not to the sound passed in.
int PSoundMgr::Play3DOwned(PSound3D* sound, void* owner, const RVector3& position, const RVector3& velocity,
    bool loop, int loudness, int group, int volume)
{
    int id = Play3D(sound, position.x, position.y, position.z, loop, loudness, group, volume);
    if (id == -1)
        return id;
    int channel = -1;
    // The id comes from Play3D, so the channel number refers to the 3D table.
    if (FindSound(id, &channel) && channel >= 0) {
        PSound3D* playing = m_aSound3DTable[channel];
        playing->SetVelocity(velocity.x, velocity.y, velocity.z);
        playing->m_pOwner = owner;
    }
    return id;
}

// Stopping the stream only forgets it; stopping a channel also deletes a duplicate. An id that has
// already ended matches nothing and is ignored.
void PSoundMgr::Stop(int id)
{
    if (id == STREAM_ID) {
        if (m_pStream) {
            m_pStream->Stop();
            m_pStream = nullptr;
        }
        return;
    }
    // A sound stopped directly by its owner has id -1 but sits in its channel until the next
    // Update, so -1 must not be searched for.
    if (id <= 0)
        return;
    for (int i = 0; m_aSoundTable && i < m_nSoundCnt; ++i) {
        if (m_aSoundTable[i] && m_aSoundTable[i]->m_nPlayId == id) {
            FreeChannel2D(i);
            return;
        }
    }
    for (int i = 0; m_aSound3DTable && i < m_nSound3DCnt; ++i) {
        if (m_aSound3DTable[i] && m_aSound3DTable[i]->m_nPlayId == id) {
            FreeChannel3D(i);
            return;
        }
    }
}

// Null empties all channels of both kinds but leaves the stream alone.
void PSoundMgr::StopSound(PSound* sound)
{
    if (!m_aSoundTable || !m_aSound3DTable)
        return;
    if (!sound) {
        for (int i = 0; i < m_nSound3DCnt; ++i)
            FreeChannel3D(i);
        for (int i = 0; i < m_nSoundCnt; ++i)
            FreeChannel2D(i);
        return;
    }
    if (sound == m_pStream) {
        m_pStream->Stop();
        return;
    }
    // The loops go through the whole table, because the original and several duplicates may be
    // playing at the same time.
    if (sound->m_bIs3D) {
        for (int i = 0; i < m_nSound3DCnt; ++i)
            if (PlaysSound(m_aSound3DTable[i], sound))
                FreeChannel3D(i);
    } else {
        for (int i = 0; i < m_nSoundCnt; ++i)
            if (PlaysSound(m_aSoundTable[i], sound))
                FreeChannel2D(i);
    }
}

// For channel sounds the answer is whether the id still holds a channel. A paused sound therefore
// counts as playing, and so does a finished one until Update removes it.
bool PSoundMgr::IsPlaying(int id)
{
    if (id == STREAM_ID)
        return m_pStream && m_pStream->IsPlaying();
    return FindSound(id, nullptr) != nullptr;
}

// Asks about a sound instead of one play of it, so a duplicate still on a channel also makes the
// answer true.
bool PSoundMgr::IsSoundPlaying(PSound* sound)
{
    if (!sound || !m_aSoundTable || !m_aSound3DTable)
        return false;
    if (sound == m_pStream)
        return m_pStream->IsPlaying();
    if (sound->m_bIs3D) {
        for (int i = 0; i < m_nSound3DCnt; ++i)
            if (PlaysSound(m_aSound3DTable[i], sound))
                return true;
        return false;
    }
    for (int i = 0; i < m_nSoundCnt; ++i)
        if (PlaysSound(m_aSoundTable[i], sound))
            return true;
    return false;
}

// Besides the sound it can return the channel, which is an index into the table where the sound
// was found. It is -1 for the stream and when nothing matches.
PSound* PSoundMgr::FindSound(int id, int* channel)
{
    if (channel)
        *channel = -1;
    if (id == STREAM_ID)
        return m_pStream;
    if (id <= 0)
        return nullptr;
    for (int i = 0; m_aSoundTable && i < m_nSoundCnt; ++i) {
        if (m_aSoundTable[i] && m_aSoundTable[i]->m_nPlayId == id) {
            if (channel)
                *channel = i;
            return m_aSoundTable[i];
        }
    }
    for (int i = 0; m_aSound3DTable && i < m_nSound3DCnt; ++i) {
        if (m_aSound3DTable[i] && m_aSound3DTable[i]->m_nPlayId == id) {
            if (channel)
                *channel = i;
            return m_aSound3DTable[i];
        }
    }
    return nullptr;
}

void PSoundMgr::SetPitch(int id, int pitch)
{
    if (id == STREAM_ID)
        return;
    if (PSound* sound = FindSound(id, nullptr))
        sound->SetPitch(pitch);
}

// Replaces the current stream, which is stopped but not deleted. The new one is loaded here and
// started later by Update; if loading fails, no stream is set.
int PSoundMgr::PlayStream(PSoundStream* stream, bool loop, int volume)
{
    if (m_pStream) {
        m_pStream->Stop();
        m_pStream = nullptr;
    }
    m_nStreamRestart = 0;
    if (!stream || !stream->Load(loop))
        return -1;
    m_pStream = stream;
    stream->SetStreamVolume(volume);
    // Started by Update a little later, once the frame that asked is drawn.
    const uint32_t now = g_pClock ? g_pClock->GetElapsed() : 0;
    // Zero means that no start is pending, so a sum that wraps around to exactly 0 is stored as 1.
    m_nStreamRestart = now + 100 == 0 ? 1 : now + 100;
    return STREAM_ID;
}

void PSoundMgr::SetVolume(int id, int level)
{
    if (id == STREAM_ID) {
        if (auto* stream = dynamic_cast<PSoundStream*>(m_pStream))
            stream->SetStreamVolume(level);
        return;
    }
    if (PSound* sound = FindSound(id, nullptr))
        sound->SetVolume(level);
}

// Sets aside channels for one user under a new group number. On return count holds how many were
// obtained, which can be fewer than wanted: asking for 4 with 3 free gives 3. With none the result
// is -1.
int PSoundMgr::ReserveChannels(int* count, bool is3D)
{
    int group = m_nNextGroupId++;
    // Group numbers live in 16-bit fields; start again before they overflow.
    if (m_nNextGroupId > INT16_MAX)
        m_nNextGroupId = 1;
    int wanted = count ? *count : 0;
    int taken = 0;
    int n = is3D ? m_nSound3DCnt : m_nSoundCnt;
    int16_t* groups = is3D ? m_aGroup3DAssignments : m_aGroupAssignments;
    for (int i = 0; groups && i < n && taken < wanted; ++i) {
        bool free = is3D ? m_aSound3DTable[i] == nullptr : m_aSoundTable[i] == nullptr;
        // Only channels that are both empty and unreserved are taken, so no running sound is cut
        // off.
        if (free && groups[i] == 0) {
            groups[i] = int16_t(group);
            ++taken;
        }
    }
    if (count)
        *count = taken;
    return taken > 0 ? group : -1;
}

// Only the reservation ends. Sounds on these channels play on, and the channels become available
// to group 0.
void PSoundMgr::ReleaseChannels(int group)
{
    for (int i = 0; m_aGroupAssignments && i < m_nSoundCnt; ++i)
        if (m_aGroupAssignments[i] == group)
            m_aGroupAssignments[i] = 0;
    for (int i = 0; m_aGroup3DAssignments && i < m_nSound3DCnt; ++i)
        if (m_aGroup3DAssignments[i] == group)
            m_aGroup3DAssignments[i] = 0;
}

// Does nothing while 3D sound is off or a listener already exists. SetListener and
// SetRolloffFactor have no effect until this has been called.
void PSoundMgr::CreateListener()
{
    if (!m_b3DEnabled || m_bListener || !m_bReady)
        return;
    m_bListener = true;
    port::AudioListenerSetDistanceFactor(1.0f);
}

// The last listener position is kept, and Play3D goes on measuring distances from it.
void PSoundMgr::DetachListener()
{
    m_bListener = false;
}

void PSoundMgr::SetRolloffFactor(float factor)
{
    if (m_bListener)
        port::AudioListenerSetRolloffFactor(factor);
}

void PSoundMgr::SetListener(const RVector3& position, const RMatrix3& orientation)
{
    if (!m_b3DEnabled || !m_bListener)
        return;
    // Play3D needs the position for its own distance calculation, so a copy is kept here besides
    // the one sent to the device.
    m_fListenerPos[0] = position.x;
    m_fListenerPos[1] = position.y;
    m_fListenerPos[2] = position.z;
    port::AudioListenerSetPosition(position.x, position.y, position.z);
    port::AudioListenerSetOrientation(orientation.m[2][0], orientation.m[2][1], orientation.m[2][2],
        orientation.m[1][0], orientation.m[1][1], orientation.m[1][2]);
}

// The walk over the 3D channels uses a single stored position, so two walks cannot be nested.
PSound3D* PSoundMgr::GetFirstSound3D()
{
    m_nIterator3D = 0;
    return GetNextSound3D();
}

PSound3D* PSoundMgr::GetNextSound3D()
{
    while (m_aSound3DTable && m_nIterator3D < m_nSound3DCnt) {
        // The position moves on before the sound is returned, so the caller may stop that sound
        // and still continue the walk.
        PSound3D* sound = m_aSound3DTable[m_nIterator3D++];
        if (sound)
            return sound;
    }
    return nullptr;
}

// Called from the destructor of every sound while a manager is set. It compares pointers and never
// uses the dying object. A duplicate still refers to its original through m_pSource, so originals
// should be deleted after their copies.
void PSoundMgr::OnSoundDeleted(PSound* sound)
{
    if (sound == m_pStream)
        m_pStream = nullptr;
    for (int i = 0; m_aSoundTable && i < m_nSoundCnt; ++i) {
        if (m_aSoundTable[i] == sound)
            m_aSoundTable[i] = nullptr;
        else if (m_aSoundTable[i] && m_aSoundTable[i]->m_pSource == sound)
            LogPrintf("PSoundMgr error: sound deleted while duplicates still active!\n");
    }
    for (int i = 0; m_aSound3DTable && i < m_nSound3DCnt; ++i) {
        if (m_aSound3DTable[i] == sound)
            m_aSound3DTable[i] = nullptr;
        else if (m_aSound3DTable[i] && m_aSound3DTable[i]->m_pSource == sound)
            LogPrintf("PSoundMgr error: 3D sound deleted while duplicates still active!\n");
    }
}

// Ended sounds are cleared first, then the listener is moved and the 3D changes are committed
// together, and the stream comes last.
void PSoundMgr::Update()
{
    for (int i = 0; m_aSoundTable && i < m_nSoundCnt; ++i) {
        PSound* sound = m_aSoundTable[i];
        // A stopped source alone does not mean the end: a paused sound keeps its channel until it
        // is resumed or stopped.
        if (!sound || sound->IsPlaying() || sound->m_bPaused)
            continue;
        // As in FreeChannel, the slot is cleared before the duplicate is deleted. An original only
        // loses its id, so a late Stop with that id cannot reach it.
        m_aSoundTable[i] = nullptr;
        if (sound->m_pSource)
            delete sound;
        else
            sound->m_nPlayId = -1;
    }
    for (int i = 0; m_aSound3DTable && i < m_nSound3DCnt; ++i) {
        PSound3D* sound = m_aSound3DTable[i];
        if (!sound || sound->IsPlaying() || sound->m_bPaused)
            continue;
        m_aSound3DTable[i] = nullptr;
        if (sound->m_pSource)
            delete sound;
        else
            sound->m_nPlayId = -1;
    }

    // The listener is updated before the commit, so it and the sources change place in the same
    // step.
    if (m_bListener && m_pListenerObject)
        SetListenerFromObject(m_pListenerObject);
    // Sources moved by their owners this frame take their places even when
    // no listener exists.
    if (m_bReady)
        port::AudioCommitDeferred();

    if (m_pStream && !m_pStream->IsPlaying()) {
        // With no start pending, a silent stream has ended and is forgotten. Otherwise it starts
        // once the clock reaches the stored time. The signed difference also works when the clock
        // wraps: for a start at 1100, time 1099 gives -1 and waits, while 1100 gives 0 and starts.
        if (m_nStreamRestart == 0) {
            m_pStream = nullptr;
        } else if (g_pClock && int32_t(g_pClock->GetElapsed() - m_nStreamRestart) >= 0) {
            m_pStream->Play(m_pStream->m_bLoop);
            // Clearing the time means that the next silence is taken as the stream's end, not as
            // another wait.
            m_nStreamRestart = 0;
        }
    }
    CheckDevice();
}

// Device errors are only logged, so a failing device does not stop the game. It runs after each
// channel start and at the end of every Update.
void PSoundMgr::CheckDevice()
{
    std::string text;
    if (port::AudioTakeError(&text))
        LogPrintf("PSoundMgr: sound device error: %s; going on\n", text.c_str());
}
