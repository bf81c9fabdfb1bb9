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
// The model's silhouettes as the identification book draws them: filled
// cells of `cell` metres seen from the side (length along, height up) and
// from above (length along, beam across), as text, one row a line from the
// top: "side <columns> <rows> <z0> <y0>" then rows of '#' and '.', the same
// for "plan <columns> <rows> <z0> <x0>".
std::string HullOutline(const HullModel& model, float cell);
// The names BuildHullModel knows.
std::vector<std::string> HullModelNames();
