// The units database reader: whatever a file holds, its records are at most
// 120 characters, and every search over it ends, compares without regard to
// case and leaves the program's case switch as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/TArray.h"
#include "engine/UStringList.h"
#include "sim/game/CUnitDB.h"
#include "support/FuzzBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("unitdb");
    CUnitDB::Lines lines;
    SplitUnitDBLines(reinterpret_cast<const char*>(data), size, lines);
    for (const std::string& line : lines)
        FuzzCheck(line.size() <= size_t(UNIT_DB_LINE_LENGTH));
    FuzzCheck(lines.size() <= size + 1);

    CUnitDB::ClearCache();
    if (!FuzzWriteFile(scratch.folder / "UnitsFuzz.db", data, size))
        return 0;
    CUnitDB db;
    FuzzCheck(db.Open(scratch.path, "Fuzz"));
    // Keys from the file's own first record, so that the searches find things.
    UTokenizer first;
    const bool any = db.ReadRecord(first);
    auto key = [&](int i) { return UString(any && first.GetToken(i) ? first.GetToken(i) : "x"); };
    for (bool sensitive : { true, false }) {
        g_bStringCaseSensitive = sensitive;
        unsigned number = 0;
        db.FindClassIndex(key(5), key(4), number);
        db.Contains(key(2));
        UString a, b;
        db.LookupName(key(3), a, &b);
        UStringList names;
        db.CollectNames(names, key(1), "*");
        db.CollectNames(names, key(1), key(2));
        FuzzCheck(names.GetCount() <= 2 * int(lines.size()));
        // The front end's lookups: ids and the walks over a family's and a
        // class's run, with and without a limit.
        UString name("n"), family("f"), cls("c"), successor("s");
        const int id = any ? first.GetInt(8) : 0;
        if (!db.LookupID(id, name, family, cls))
            FuzzCheck(name == "n" && family == "f" && cls == "c");
        UTokenizer byId;
        db.FindByID(id, byId);
        db.NextFamily(key(3), successor);
        UStringList ships;
        TArray<int> ids(1, 4);
        const int shipCount = db.ReadShipNames(ships, key(3), &ids, 0);
        FuzzCheck(shipCount == ships.GetCount() && ids.GetCount() == shipCount);
        FuzzCheck(shipCount <= int(lines.size()));
        const int limited = db.ReadClassNames(ships, key(4), nullptr, any ? first.GetInt(6) : 1);
        FuzzCheck(limited >= shipCount && limited <= shipCount + int(lines.size()));
        FuzzCheck(g_bStringCaseSensitive == sensitive);
    }
    g_bStringCaseSensitive = true;
    return 0;
}
