// Child lookup in a libxml2 tree by local name, one level or a path of levels.
// Thread-safe as far as the tree is: reads the tree only; the returned node belongs to the
// document of aUzel and lives as long as that document.
#pragma once

#include <libxml/tree.h>

#include <string_view>

namespace vendrel {

// The first child node of aUzel whose local name equals the first name of aCesta without regard
// to ASCII letter case; a path of several names joined by "\" descends one level per name, each
// time taking the first match. Returns nullptr when aUzel is null or a level has no match.
// Nodes without a name (text, comments) never match a non-empty name.
xmlNode* NajdiPodrizenyUzel(xmlNode* aUzel, std::string_view aCesta);

}  // namespace vendrel
