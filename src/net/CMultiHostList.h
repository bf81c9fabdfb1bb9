#pragma once

#include <map>
#include <string>

#include "net/CMultiNew.h"

namespace port {
class KeyStore;
}

// The peer's list of known hosts lives in the user's key store, one key per
// host under this one.
extern const char* const c_pHostsKey;

// Reads every host below the hosts key into the list (a name already there
// stays as it was). The enumeration stops at the first entry that does not
// read, and the text of that failure is returned; an empty text when all
// read.
std::string ReadHostList(const port::KeyStore& store, std::map<std::string, CMultiHostEntry>* hosts);
// Writes one host's key and values.
void WriteHostEntry(port::KeyStore& store, const CMultiHostEntry& entry);
