/*
 * Answers lookups by walking a nation's records from the first one until a text field matches,
 * keeping no index or cache between calls. The name lists share one walk that collects a block of
 * adjacent records, while the id and successor lookups stop at their first match. Each call
 * rewinds the database and moves its read position, so a walk of the caller's own does not survive
 * it.
 */
#include "campaign/UnitDBLookups.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "sim/CUnitDB.h"

namespace {

constexpr int FIELD_FAMILY = 3;
constexpr int FIELD_CLASS = 4;
constexpr int FIELD_NAME = 5;
constexpr int FIELD_DATE = 6;
constexpr int FIELD_ID = 8;
constexpr int FIELD_SUCCESSOR = 9;

bool FieldIs(const UTokenizer& record, int field, const char* text)
{
    // The count is tested first, so a record too short to have the field is simply no match.
    return field < record.GetTokenCount() && strcasecmp(record.GetToken(field), text) == 0;
}

int FieldInt(const UTokenizer& record, int field)
{
    return field < record.GetTokenCount() ? std::atoi(record.GetToken(field)) : 0;
}

// The run of consecutive records whose field equals text, from the first one.
int ReadRun(CUnitDB& db, UStringList& names, int field, const char* text, std::vector<int>* ids, int limit)
{
    UTokenizer record;
    bool inRun = false;
    if (db.Rewind()) {
        while (db.ReadRecord(record)) {
            if (!FieldIs(record, field, text)) {
                // Only the first block counts: records with the same text further down, after a
                // different one, are not collected.
                if (inRun)
                    break;
                continue;
            }
            inRun = true;
            // A date equal to the limit is left out. A missing date reads as 0 and so passes a
            // positive limit.
            if (limit != 0 && FieldInt(record, FIELD_DATE) >= limit)
                continue;
            names.Add(record.GetToken(FIELD_NAME));
            if (ids != nullptr)
                ids->push_back(FieldInt(record, FIELD_ID));
        }
    }
    return names.GetCount();
}

} // namespace

bool FindByID(CUnitDB& db, int id, UTokenizer& out)
{
    char text[16];
    // The match is on text, so id 7 finds "7" but not "007".
    std::snprintf(text, sizeof text, "%d", id);
    if (!db.Rewind())
        return false;
    while (db.ReadRecord(out))
        if (FieldIs(out, FIELD_ID, text))
            return true;
    return false;
}

bool LookupID(CUnitDB& db, int id, UString& name, UString& family, UString& cls)
{
    UTokenizer record;
    if (!FindByID(db, id, record))
        return false;
    name = record.GetToken(FIELD_NAME);
    cls = record.GetToken(FIELD_CLASS);
    family = record.GetToken(FIELD_FAMILY);
    return true;
}

int ReadShipNames(CUnitDB& db, UStringList& names, const UString& family, std::vector<int>* ids, int limit)
{
    return ReadRun(db, names, FIELD_FAMILY, family.GetString(), ids, limit);
}

int ReadClassNames(CUnitDB& db, UStringList& names, const UString& cls, std::vector<int>* ids, int limit)
{
    return ReadRun(db, names, FIELD_CLASS, cls.GetString(), ids, limit);
}

bool NextFamily(CUnitDB& db, const UString& family, UString& successor)
{
    UTokenizer record;
    if (!db.Rewind())
        return false;
    while (db.ReadRecord(record)) {
        if (!FieldIs(record, FIELD_FAMILY, family.GetString()))
            continue;
        // Filled in even when the result is false, so a caller may find "n/a" in it.
        successor = record.GetToken(FIELD_SUCCESSOR);
        return strcasecmp(successor.GetString(), "n/a") != 0 && !successor.IsEmpty();
    }
    return false;
}
