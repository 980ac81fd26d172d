/*
 * Rewrites SQL text so that named :markers become positional ? markers, and collects each marker's
 * normalised name in text order. Quoted strings, quoted identifiers and comments are copied
 * unchanged, so a colon inside them is never taken for a marker. NormalizujNazev and StejnyNazev
 * compare names by upper-casing unquoted ones and keeping quoted ones as written in dialect 3.
 * CitujIdentifikator quotes a name when dialect 3 would not otherwise read it back unchanged.
 */
#include "db/SkenerParametru.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "common/Chyba.h"
#include "common/Kodovani.h"

namespace vendrel {
namespace {

// Bytes from 0x80 up count as name characters, so UTF-8 letters stay inside a name.
bool JeZnakNazvu(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

// Upper-cases ASCII only; every other byte is unchanged.
char Velke(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Index just past the quote that closes the quoted text starting at aOd (the opening quote).
// Throws when it is not closed.
std::size_t KonecUvozovek(std::string_view s, std::size_t aOd) {
  const char q = s[aOd];
  std::size_t i = aOd + 1;
  while (i < s.size()) {
    if (s[i] == q) {
      // A doubled quote is an escaped quote, not the end: in 'it''s' the text closes only at the
      // last quote.
      if (i + 1 < s.size() && s[i + 1] == q) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  throw tChyba(q == '\'' ? "Unterminated string in SQL text"
                         : "Unterminated quoted identifier in SQL text");
}

// The reserved words of the server (Firebird 3.0); an identifier spelt like one must be quoted.
// clang-format off
constexpr std::string_view kRezervovanaSlova[] = {
    "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT",
    "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHAR_LENGTH",
    "CHARACTER", "CHARACTER_LENGTH", "CHECK", "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT",
    "CONSTRAINT", "CORR", "COUNT", "COVAR_POP", "COVAR_SAMP", "CREATE", "CROSS", "CURRENT",
    "CURRENT_CONNECTION", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
    "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEC", "DECIMAL", "DECLARE",
    "DEFAULT", "DELETE", "DELETING", "DETERMINISTIC", "DISCONNECT", "DISTINCT", "DOUBLE", "DROP",
    "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH", "FILTER",
    "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GDSCODE", "GLOBAL", "GRANT", "GROUP",
    "HAVING", "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE", "INSERT", "INSERTING", "INT",
    "INTEGER", "INTO", "IS", "JOIN", "LEADING", "LEFT", "LIKE", "LONG", "LOWER", "MAX", "MERGE",
    "MIN", "MINUTE", "MONTH", "NATIONAL", "NATURAL", "NCHAR", "NO", "NOT", "NULL", "NUMERIC",
    "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY", "OPEN", "OR", "ORDER", "OUTER", "OVER",
    "PARAMETER", "PLAN", "POSITION", "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE",
    "RDB$DB_KEY", "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION", "RECREATE", "RECURSIVE",
    "REFERENCES", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE",
    "REGR_SXX", "REGR_SXY", "REGR_SYY", "RELEASE", "RETURN", "RETURNING_VALUES", "RETURNS",
    "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROW_COUNT", "ROWS", "SAVEPOINT", "SCROLL", "SECOND",
    "SELECT", "SENSITIVE", "SET", "SIMILAR", "SMALLINT", "SOME", "SQLCODE", "SQLSTATE", "START",
    "STDDEV_POP", "STDDEV_SAMP", "SUM", "TABLE", "THEN", "TIME", "TIMESTAMP", "TO", "TRAILING",
    "TRIGGER", "TRIM", "TRUE", "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "UPDATING", "UPPER", "USER",
    "USING", "VALUE", "VALUES", "VAR_POP", "VAR_SAMP", "VARCHAR", "VARIABLE", "VARYING", "VIEW",
    "WHEN", "WHERE", "WHILE", "WITH", "YEAR",
};
// clang-format on

bool JeRezervovane(std::string_view aNazev) {
  // Linear search with an exact comparison, so aNazev must already be upper case to match.
  return std::find(std::begin(kRezervovanaSlova), std::end(kRezervovanaSlova), aNazev) !=
         std::end(kRezervovanaSlova);
}

}  // namespace

tSkenovanyPrikaz SkenujParametry(std::string_view s, int aDialekt) {
  tSkenovanyPrikaz v;
  v.Text.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      const std::size_t konec = KonecUvozovek(s, i);
      v.Text.append(s.substr(i, konec - i));
      i = konec;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const std::size_t konec = s.find("*/", i + 2);
      if (konec == std::string_view::npos) throw tChyba("Unterminated comment in SQL text");
      v.Text.append(s.substr(i, konec + 2 - i));
      i = konec + 2;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      // The newline itself is left for the next step to copy; without a newline, the comment runs
      // to the end of the text.
      std::size_t konec = s.find('\n', i);
      if (konec == std::string_view::npos) konec = s.size();
      v.Text.append(s.substr(i, konec - i));
      i = konec;
    } else if (c == ':' && i + 1 < s.size() &&
               (s[i + 1] == '"' || JeZnakNazvu(static_cast<unsigned char>(s[i + 1])))) {
      std::size_t konec;
      // A quoted marker name such as :"a b" ends after its closing quote. The quotes go to
      // NormalizujNazev, which strips them.
      if (s[i + 1] == '"') {
        konec = KonecUvozovek(s, i + 1);
      } else {
        konec = i + 1;
        while (konec < s.size() && JeZnakNazvu(static_cast<unsigned char>(s[konec]))) ++konec;
      }
      // Nazvy gets one entry per ? in text order, so a repeated name gives repeated entries, and
      // entry k belongs to the k-th marker.
      v.Nazvy.push_back(NormalizujNazev(s.substr(i + 1, konec - i - 1), aDialekt));
      v.Text += '?';
      i = konec;
    } else if (c == '?') {
      // A positional marker written in the text: it has a slot of its own, without a name,
      // so that the named markers after it keep their positions.
      v.Nazvy.emplace_back();
      v.Text += c;
      ++i;
    } else {
      v.Text += c;
      ++i;
    }
  }
  return v;
}

std::string NormalizujNazev(std::string_view aNazev, int aDialekt) {
  std::string_view n = OrizniRidici(aNazev);
  std::string v;
  // The outer quotes are removed and doubled inner quotes collapse to one. Below dialect 3, even
  // quoted names are upper-cased.
  if (n.size() >= 2 && n.front() == '"' && n.back() == '"') {
    n = n.substr(1, n.size() - 2);
    v.reserve(n.size());
    for (std::size_t i = 0; i < n.size(); ++i) {
      v += n[i];
      if (n[i] == '"' && i + 1 < n.size() && n[i + 1] == '"') ++i;
    }
    if (aDialekt < 3) v = VelkaAscii(v);
    return v;
  }
  // Unquoted names are upper-cased: myParam becomes MYPARAM.
  return VelkaAscii(n);
}

bool StejnyNazev(std::string_view aNazev, std::string_view aNormalizovany, int aDialekt) {
  // Fast path for a plain unquoted name with no surrounding spaces. It case-folds each byte in
  // place without building a string; anything else goes through NormalizujNazev.
  if (!aNazev.empty() && aNazev.front() != '"' && aNazev.front() > ' ' && aNazev.back() > ' ') {
    if (aNazev.size() != aNormalizovany.size()) return false;
    for (std::size_t i = 0; i < aNazev.size(); ++i) {
      if (Velke(aNazev[i]) != aNormalizovany[i]) return false;
    }
    return true;
  }
  return NormalizujNazev(aNazev, aDialekt) == aNormalizovany;
}

std::string CitujIdentifikator(std::string_view aNazev, int aDialekt) {
  if (aDialekt < 3) return std::string(aNazev);
  // A name is plain only if it starts with A-Z and holds just A-Z, digits, _ and $, so a
  // lower-case letter forces quoting.
  bool prosty = !aNazev.empty() && aNazev.front() >= 'A' && aNazev.front() <= 'Z';
  for (unsigned char c : aNazev) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$')) {
      prosty = false;
      break;
    }
  }
  // Otherwise the name is quoted and inner quotes are doubled: a"b becomes "a""b".
  if (prosty && !JeRezervovane(aNazev)) return std::string(aNazev);
  std::string v = "\"";
  for (char c : aNazev) {
    v += c;
    if (c == '"') v += '"';
  }
  v += '"';
  return v;
}

}  // namespace vendrel
