// Named parameter markers in SQL text. Outside quoted strings (single or double quotes, a
// doubled quote standing for itself) and comments (/* */, and -- to the end of the line, as the
// server reads them), a ":" followed by a name is a marker: letters, digits, "_" and "$", or a
// double-quoted name. Each marker is replaced by "?" and its name recorded in marker order. A
// "?" written in the text is a marker too: it is recorded with an empty name, so that the
// list holds one entry per marker the server sees, in the server's order.
//
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

struct tSkenovanyPrikaz {
  std::string Text;                // the text with every marker replaced by "?"
  std::vector<std::string> Nazvy;  // the markers' names, normalised, in marker order ("" for ?)
};

// Scans aSql. Throws tChyba when a quoted string, quoted name or comment is not closed.
tSkenovanyPrikaz SkenujParametry(std::string_view aSql, int aDialekt);

// The normalised form of a parameter name: blanks at either end removed; a double-quoted name
// keeps its letter case, loses the enclosing quotes and reads a doubled quote as one; any other
// name is upper-cased (ASCII letters). In dialect 1 every name is upper-cased.
std::string NormalizujNazev(std::string_view aNazev, int aDialekt);

// True when aNazev, normalised, equals aNormalizovany. Allocates nothing for an unquoted name,
// which is what the per-row ParamByName calls pass.
bool StejnyNazev(std::string_view aNazev, std::string_view aNormalizovany, int aDialekt);

// How an identifier is written into a statement: in dialect 3 enclosed in double quotes, with
// any quote doubled, when it is not a plain upper-case identifier (a lower-case letter, a blank
// or any other character outside A-Z, 0-9, "_" and "$", or a leading digit) or is a reserved
// word of the server; otherwise, and always in dialect 1, unchanged.
std::string CitujIdentifikator(std::string_view aNazev, int aDialekt);

}  // namespace vendrel
