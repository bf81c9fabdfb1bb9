#pragma once

class PPath;
class RMaterialLibrary;
class RNode;

// Writes a model file "<name>.ORF" into the folder: every mesh the tree
// names (once each, under its own name), the library as "<name>Mat" and the
// root node under the model's name, in the order a load finds them. The
// asset tools build models in code and store them with this. False when the
// file could not be written.
bool WriteModelFile(const PPath& folder, const char* name, RNode* root, RMaterialLibrary* library);
