#pragma once

#include <string>
#include <vector>

#include "engine/TPtrMgr.h"

class PPath;
class RMaterialLibrary;
class RNode;

// The ship and submarine models of the game, built as lofted hull sections
// at the real classes' measures, with the node and data-node names the units
// and ship render objects look up.
struct HullModel
{
    std::string name;
    RNode* root = nullptr;
    RMaterialLibrary* library = nullptr;
};

// Builds one model by name ("TrampSteamer", "DestroyerEscort", "G7"...);
// root null for an unknown name. The caller owns what comes back (FreeModel).
HullModel BuildHullModel(const std::string& name);
void FreeModel(HullModel& model);
// The names BuildHullModel knows.
std::vector<std::string> HullModelNames();
