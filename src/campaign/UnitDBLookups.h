#pragma once

#include <vector>

#include "engine/UString.h"
#include "engine/UStringList.h"

class CUnitDB;
class UTokenizer;

// The lookups the careers and the mission builder make in one nation's units
// database. Each starts again at the first record and compares texts without
// regard to letter case (field 3 class family, 4 class, 5 ship name,
// 6 commissioning date, 8 id, 9 successor family).

// The first record whose id field is the decimal text of id.
bool FindByID(CUnitDB& db, int id, UTokenizer& out);
// FindByID; name = field 5, cls = field 4, family = field 3. Outputs stay as
// they are when nothing has that id.
bool LookupID(CUnitDB& db, int id, UString& name, UString& family, UString& cls);
// The names (and ids) of the consecutive records of a family from its first
// record on; with a non-zero limit only those commissioned before it. The
// count of names afterwards (including what names held before).
int ReadShipNames(CUnitDB& db, UStringList& names, const UString& family, std::vector<int>* ids, int limit);
// The same walk over the records of a class.
int ReadClassNames(CUnitDB& db, UStringList& names, const UString& cls, std::vector<int>* ids, int limit);
// The successor family of a family's first record; false when the family is
// unknown or it has none ("n/a").
bool NextFamily(CUnitDB& db, const UString& family, UString& successor);
