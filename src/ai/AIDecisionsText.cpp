// Reading a doctrine from its text, and finding the doctrine's files: the
// bundled text, and the cache the sim writes into the user's cache folder.
#include "ai/AIDecisions.h"

#include "ai/AIKeywords.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "engine/UStateStream.h"
#include "port/PortFile.h"
#include "port/PortPath.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The comma-separated items of one profile value, each cut to the item
// length and trimmed of blanks.
class ItemList
{
public:
    // Asks the profile for items by index until it has no more. m_nCount is also the index being
    // filled, so it ends as the number of items stored.
    ItemList(UProfile* profile, const char* value)
    {
        for (m_nCount = 0; m_nCount < MAX_ITEMS; ++m_nCount) {
            char* item = m_aItems[m_nCount];
            if (!profile->GetListItem(value, m_nCount, item, DOCTRINE_ITEM_LENGTH + 1))
                break;
            Trim(item);
        }
    }

    // Null past the last item.
    const char* Get(int index) const { return index >= 0 && index < m_nCount ? m_aItems[index] : nullptr; }
    int Count() const { return m_nCount; }

private:
    // A value of 127 characters holds at most 64 items.
    static constexpr int MAX_ITEMS = DOCTRINE_VALUE_LENGTH / 2 + 1;

    static void Trim(char* text)
    {
        char* start = text;
        while (*start == ' ' || *start == '\t')
            ++start;
        size_t length = std::strlen(start);
        while (length > 0
            && (start[length - 1] == ' ' || start[length - 1] == '\t' || start[length - 1] == '\r'))
            --length;
        // Source and target overlap when leading blanks are dropped, hence memmove. An item of
        // blanks alone becomes an empty string but still holds its position.
        std::memmove(text, start, length);
        text[length] = '\0';
    }

    char m_aItems[MAX_ITEMS][DOCTRINE_ITEM_LENGTH + 1];
    int m_nCount = 0;
};

// A decimal integer; 0 for an absent item, numbers past 32 bits held at the
// nearest end.
int32_t ReadInteger(const char* item)
{
    if (!item)
        return 0;
    // strtoll stops at the first character that is not part of the number, so "12abc" gives 12 and
    // a plain word gives 0.
    const long long v = std::strtoll(item, nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : (int32_t)v);
}

// The number's absolute value marked with bit 30, the form in which ranges
// and times travel in parameter 1.
int32_t Magnitude(const char* item)
{
    // Widened to 64 bits because the lowest 32-bit number has no positive counterpart in 32 bits.
    // For example, -500 becomes 500 with bit 30 set, 1073742324; a missing item gives bit 30
    // alone.
    const int64_t v = ReadInteger(item);
    return (int32_t)((uint32_t)(v < 0 ? -v : v) | 0x40000000u);
}

// A missing item gives the same -1 as an unknown word, so callers can look past the end of the
// list without a check.
int32_t Lookup(const AIKeyword* table, const char* item)
{
    return item ? LookupKeyword(table, item) : -1;
}

// Compares through the keyword table, so the branches below name kinds by word and need no copy of
// the codes. A word the table lacks looks up as -1, which cannot match because ParseActionValue
// has already turned that kind away.
bool IsKind(uint32_t kind, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if ((int32_t)kind == LookupKeyword(g_aActionKinds, w))
            return true;
    return false;
}

struct ParsedAction
{
    uint32_t actors = 0;
    uint32_t kind = 0;
    int32_t param1 = 0;
    int32_t param2 = 0;
};

// One "Action%d" value: actors, kind, arguments by kind, then an optional
// flag. False when the value ends the chain (no actor, unknown kind).
bool ParseActionValue(const ItemList& items, ParsedAction* out)
{
    int i = 0;
    // Actor words are combined as bits until an item is not an actor; that item must be the kind.
    // With two actors i ends at 2, the kind is item 2 and its arguments start at item 3.
    for (int32_t actor; (actor = Lookup(g_aActors, items.Get(i))) != -1; ++i)
        out->actors |= (uint32_t)actor;
    if (out->actors == 0)
        return false;
    const int32_t kind = Lookup(g_aActionKinds, items.Get(i));
    if (kind == -1)
        return false;
    out->kind = (uint32_t)kind;
    const int a = i + 1;
    const char* A = items.Get(a);
    const char* B = items.Get(a + 1);
    // The flag check after the branches looks at the item behind this one, so a branch that uses B
    // has to move it on.
    int last = a; // the last item the kind consumed
    int32_t& p1 = out->param1;
    int32_t& p2 = out->param2;
    p1 = 0;
    p2 = 0;

    const uint32_t k = out->kind;
    if (IsKind(k, { "FORMATION" })) {
        p1 = Lookup(g_aFormations, A);
        if (B) {
            p2 = ReadInteger(B);
            last = a + 1;
        }
    } else if (IsKind(k, { "WATCH_CONTACT" })) {
        p1 = Lookup(g_aActionParams, A);
        if (B) {
            p2 = ReadInteger(B);
            last = a + 1;
        }
    } else if (IsKind(k, { "COND_RANGE_LESS" })) {
        // The first argument is either an action kind or a number. After a kind, B is consumed
        // whatever it is; after a number, B is consumed only if its code is 13, and otherwise
        // stays available as the trailing flag.
        const int32_t kindOfA = Lookup(g_aActionKinds, A);
        if (kindOfA != -1) {
            p1 = kindOfA;
            if (B) {
                p2 = Lookup(g_aActionParams, B);
                last = a + 1;
            }
        } else {
            p1 = Magnitude(A);
            if (Lookup(g_aActionParams, B) == 13) {
                p2 = 13;
                last = a + 1;
            }
        }
    } else if (IsKind(k,
                   { "SHADOW", "ALTITUDE", "REPORT_EVERY", "COND_TIME_AFTER", "CONDP_ETA_LESS",
                       "CONDP_ETA_BY", "MERCH_ILLUM", "TURN_FROM_THREAT", "FORMATION_CHAOS" })) {
        p1 = Magnitude(A);
    } else if (IsKind(k, { "DEPTH" })) {
        // A known word is stored as its code, and anything else is read as a number with bit 30
        // set, which tells the two apart as long as no word's code uses that bit.
        const int32_t word = Lookup(g_aActionParams, A);
        p1 = word != -1 ? word : Magnitude(A);
    } else if (IsKind(k, { "ENGAGE_RANGE" })) {
        // Stored as a plain signed number, without the bit 30 mark that Magnitude adds for other
        // kinds. An absent or unknown second item selects DOCTRINE_MAIN_BATTERY, but an unknown
        // one still counts as consumed.
        p1 = ReadInteger(A);
        const int32_t battery = Lookup(g_aActionKinds, B);
        p2 = battery != -1 ? battery : (int32_t)DOCTRINE_MAIN_BATTERY;
        if (B)
            last = a + 1;
    } else if (IsKind(k, { "ENGAGE_PARMS" })) {
        // Gathers parameter words as bits, then takes the first other item as an action kind. With
        // two words and a kind, j stops at a + 2 and last becomes a + 2; with the two words alone,
        // last is a + 1.
        int j = a;
        for (int32_t word; (word = Lookup(g_aActionParams, items.Get(j))) != -1; ++j)
            p1 = (int32_t)((uint32_t)p1 | (uint32_t)word);
        if (items.Get(j)) {
            p2 = Lookup(g_aActionKinds, items.Get(j));
            last = j;
        } else {
            last = j - 1;
        }
    } else if (IsKind(k, { "TRACK" })) {
        const int32_t battery = Lookup(g_aActionKinds, A);
        p1 = battery != -1 ? battery : (int32_t)DOCTRINE_MAIN_BATTERY;
        p2 = ReadInteger(B);
        if (B)
            last = a + 1;
    } else if (IsKind(k, { "DD_MAJOR_ATTACK1" })) {
        // An item B that is not a formation sets the default of 1 and is not consumed, so it can
        // still act as the trailing flag. Without B, parameter 2 stays 0.
        const int32_t battery = Lookup(g_aActionKinds, A);
        p1 = battery != -1 ? battery : (int32_t)DOCTRINE_MAIN_BATTERY;
        if (B) {
            const int32_t formation = Lookup(g_aFormations, B);
            if (formation != -1) {
                p2 = formation;
                last = a + 1;
            } else {
                p2 = 1; // COLUMN
            }
        }
    } else if (IsKind(k, { "CHANGE_ACTION", "CHANGE_SUBACTION" })) {
        const int32_t state = Lookup(g_aGroupStates, A);
        p1 = state != -1 ? state : 4; // ON_PATROL
    } else if (IsKind(k,
                   { "INITIATE_ASW", "PROSECUTE_SUB", "DIVE_BOMB_1", "HLB_BOMB_1", "TB_BOMB_1", "STRAFE_1",
                       "CONDP_INT_POSS", "CONDP_ASW_GROUP_AVAIL", "CANCEL", "BLOCK", "NO_ACTION" })) {
        // No argument; the item in A's place is skipped.
    } else {
        p1 = Lookup(g_aActionParams, A);
    }

    // A trailing flag word (NEW_TREE, IMMEDIATE, TRUE) joins parameter 1.
    const int32_t flag = Lookup(g_aActionParams, items.Get(last + 1));
    if (flag != -1)
        p1 = (int32_t)((uint32_t)p1 | (uint32_t)flag);
    return true;
}

// The value of key in section, cut to the doctrine's value length; false
// when the key is missing.
bool GetValue(UProfile* profile, const char* section, const char* key, char* out)
{
    return profile->GetString(section, key, out, "", DOCTRINE_VALUE_LENGTH + 1);
}

} // namespace

// Adds to what the tables already hold; nothing is cleared first. Chains are read before
// situations because LinkAction searches them by name. Keys and sections are numbered from 1, and
// reading a series stops at its first missing number.
bool AIDecisions::ParseDoctrine(UProfile* profile)
{
    if (!profile)
        return false;
    char section[32];
    char key[32];
    char value[DOCTRINE_VALUE_LENGTH + 1];

    // Sensor posture.
    uint32_t posture = 0;
    for (int i = 1; i <= 128; ++i) {
        std::snprintf(key, sizeof(key), "Posture%d", i);
        if (!GetValue(profile, "POSTURE", key, value))
            break;
        const int32_t flag = LookupKeyword(g_aPostureFlags, value);
        if (flag != -1)
            posture |= (uint32_t)flag;
    }
    // A text without a known posture flag leaves the current posture as it was.
    if (posture != 0)
        m_uPosture = posture;

    // Action chains.
    for (int s = 1; s <= DOCTRINE_MAX_CHAINS; ++s) {
        std::snprintf(section, sizeof(section), "ACTION%d", s);
        char name[DOCTRINE_NAME_LENGTH + 1];
        // A section without a Name ends the chains: with ACTION1, ACTION2 and ACTION4 present, the
        // last is not read.
        if (!profile->GetString(section, "Name", name, "", (int)sizeof(name)))
            break;
        AIDoctrineAction* chain = nullptr;
        for (int i = 1; i <= DOCTRINE_MAX_CHAIN_ACTIONS; ++i) {
            std::snprintf(key, sizeof(key), "Action%d", i);
            if (!GetValue(profile, section, key, value))
                break;
            ParsedAction parsed;
            // A value that cannot be read ends the chain but keeps the actions before it. If it is
            // the first value, no chain is made, and responses that ask for this name will not
            // find it.
            if (!ParseActionValue(ItemList(profile, value), &parsed))
                break;
            // The first action starts the chain and gets its name; the others are added unnamed,
            // as they are in the cache.
            AIDoctrineAction* action = AddAction(
                chain, chain ? nullptr : name, parsed.kind, parsed.actors, parsed.param1, parsed.param2);
            if (!action)
                return false;
            if (!chain)
                chain = action;
        }
    }

    // Situations with their responses and prerequisites.
    for (int s = 1; s <= DOCTRINE_MAX_SITUATIONS; ++s) {
        std::snprintf(section, sizeof(section), "SITUATION%d", s);
        if (!GetValue(profile, section, "Trigger", value))
            break;
        const int32_t trigger = LookupKeyword(g_aSituationTriggers, value);
        // An unknown trigger or a missing Comp skips this situation alone, while a missing Trigger
        // ends the list. The trigger is already converted, so value can be reused here.
        if (trigger == -1 || !GetValue(profile, section, "Comp", value))
            continue;
        AIDoctrineSituation* situation = AddSituation((uint32_t)trigger);
        uint32_t codes[DOCTRINE_MAX_COMPOSITIONS];
        int count = 0;
        const ItemList comps(profile, value);
        for (int i = 0; i < comps.Count() && count < DOCTRINE_MAX_COMPOSITIONS; ++i) {
            const int32_t code = LookupKeyword(g_aCompositions, comps.Get(i));
            if (code != -1)
                codes[count++] = (uint32_t)code;
        }
        if (!situation->SetCompositions(codes, count))
            break;

        for (int r = 1; r <= DOCTRINE_MAX_RESPONSES; ++r) {
            std::snprintf(key, sizeof(key), "Action%d", r);
            if (!GetValue(profile, section, key, value))
                break;
            AIDoctrineResponse* response = situation->AddResponse();
            // A name that no chain holds ends the responses of this situation. The one just added
            // stays in the list without a chain.
            if (!response->LinkAction(*this, value))
                break;
            for (int p = 1; p <= DOCTRINE_MAX_PREREQS; ++p) {
                // The first number is the response's and the second counts its prerequisites, so
                // PreReq2.1 is the first one of Action2.
                std::snprintf(key, sizeof(key), "PreReq%d.%d", r, p);
                if (!GetValue(profile, section, key, value))
                    break;
                const ItemList items(profile, value);
                // The items are weight, kind and value. The weight may be negative, which lowers
                // the response's score when the prerequisite holds.
                const int32_t weight = ReadInteger(items.Get(0));
                const int32_t kind = Lookup(g_aPrereqWords, items.Get(1));
                if (kind == -1)
                    break;
                int32_t v = 0;
                // Kinds with numeric values take the number as it stands. The order-related kinds
                // take a word from the same keyword table, whose code PrereqHolds later reduces by
                // the offset of the kind.
                switch (kind) {
                case PREREQ_PROB:
                case PREREQ_LIGHT:
                case PREREQ_RANGE:
                    v = ReadInteger(items.Get(2));
                    break;
                case PREREQ_TARGETING:
                case PREREQ_ENGAGEMENT:
                case PREREQ_OBJECTIVES:
                case PREREQ_MOVEMENT:
                case PREREQ_INITIATIVE:
                    v = Lookup(g_aPrereqWords, items.Get(2));
                    if (v == -1)
                        v = 0;
                    break;
                default:
                    break;
                }
                response->AddPrereq(weight, (uint32_t)kind, v);
            }
        }
    }
    return true;
}

// ---- Files -----------------------------------------------------------------

bool IsDoctrineBaseName(const char* name)
{
    // Refusing a leading dot covers ".", ".." and hidden names in one test.
    if (!name || !name[0] || name[0] == '.' || std::strlen(name) > DOCTRINE_NAME_LENGTH)
        return false;
    // Both kinds of slash and the colon are refused on every platform. The cast matters where char
    // is signed: bytes above 127 would otherwise be negative and be taken for control characters.
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':' || (unsigned char)*c < ' ')
            return false;
    return true;
}

bool AIDecisions::WriteCacheFile(const PPath& folder, const char* name)
{
    // The cache is written under a second name and then put in place of the old file, so a write
    // that fails leaves the existing cache as it was.
    const std::string temporaryName = std::string(name) + ".tmp";
    PFile target(folder, name);
    std::string temporary;
    {
        PFile file(folder, temporaryName.c_str());
        // The path is copied because the PFile is gone by the time the file is replaced; the inner
        // block ends its life first.
        temporary = file.GetPath();
        if (file.Exists())
            file.Delete();
        if (!file.Create() || !file.Open(FILE_PERM_READWRITE)) {
            LogPrintf("Doctrine cache %s cannot be written\n", target.GetPath());
            return false;
        }
        const int n = Save(&file);
        file.Flush();
        // Save counts the bytes it wrote, and a file of another size, for instance on a full disk,
        // is deleted and not put in place.
        if ((uint32_t)n != file.GetSize()) {
            LogPrintf(
                "Doctrine cache %s: only %u of %d bytes written\n", target.GetPath(), file.GetSize(), n);
            file.Close();
            file.Delete();
            return false;
        }
    }
    if (!port::ReplaceFile(temporary.c_str(), target.GetPath())) {
        LogPrintf("Doctrine cache %s cannot be replaced\n", target.GetPath());
        port::FileDelete(temporary.c_str());
        return false;
    }
    return true;
}

bool AIDecisions::ReadCacheFile(const PPath& folder, const char* name)
{
    PFile file(folder, name);
    if (!file.Exists() || !file.Open(FILE_PERM_READ))
        return false;
    // Opened before Load, since the loaders report damage through the file and the scope is where
    // the failure and its text are read afterwards.
    UStateReadScope scope(&file);
    if (Load(&file) < 0 || scope.Failed()) {
        LogPrintf("Doctrine cache refused: %s\n", scope.GetError());
        Clear();
        return false;
    }
    return true;
}

bool AIDecisions::LoadDoctrineFiles(const char* name, bool parse)
{
    // Tested before the name becomes part of a path, so the files stay inside the folders chosen
    // below.
    if (!IsDoctrineBaseName(name)) {
        LogPrintf("Doctrine name refused: %s\n", name ? name : "(none)");
        return false;
    }
    PPath folder = g_pathHome;
    if (!folder.ToSubFolder("AI")) {
        LogPrintf("Doctrine %s: the home folder has no AI folder\n", name);
        return false;
    }
    PPath cacheFolder;
    // Having no cache folder is not an error: the text can still be read, and so can the cache
    // beside it.
    const bool haveCache = UFileProfile::GetCacheFolder(folder, &cacheFolder, parse);

    char file[FILE_NAME_LENGTH];
    std::snprintf(file, sizeof(file), "%s.DAI", name);
    UFileProfile text(folder, file);
    if (text.Exists() && text.Open()) {
        const bool parsed = ParseDoctrine(&text);
        text.Close();
        // A text that was opened but could not be parsed does not fall back to the cache.
        if (!parsed)
            return false;
        // The result of the write is ignored because the tables are already filled from the text.
        if (parse && haveCache) {
            std::snprintf(file, sizeof(file), "%s.bai", name);
            WriteCacheFile(cacheFolder, file);
        }
        return true;
    }
    // With parse set the text is required, so an existing cache does not stand in for it.
    if (parse)
        return false;

    std::snprintf(file, sizeof(file), "%s.BAI", name);
    // If the user's copy is refused, ReadCacheFile has emptied the tables, so the second attempt
    // does not mix with leftovers of the first.
    if (haveCache && ReadCacheFile(cacheFolder, file))
        return true;
    return ReadCacheFile(folder, file);
}
