// One value slot of the access layer: a statement's named input parameter (bound to every
// marker of its name), a fetched output column, or a stored-procedure parameter. The slot owns
// the buffer that the client library reads from or writes into; the XSQLVARs attached to it
// point into that buffer.
//
// Values: setters choose the type that is sent: AsInteger a 32-bit integer, AsInt64 a 64-bit
// integer with scale 0, AsString text in the connection's code page when the slot was described
// as text, and otherwise the text's bytes for the server to convert (an empty text then being
// NULL). Getters convert from whatever the server sent; a NULL reads as 0, an empty text or the
// date-time 0. Text read is converted to UTF-8; CHAR values keep their trailing blanks.
//
// Thread-safety: none; one owner. Lifetime: the slot must outlive the executions and fetches
// that use the XSQLVARs attached to it (its owning statement guarantees this). Setting a value
// allocates only when a text is longer than any before it.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/DatumCas.h"

namespace vendrel {

class TIBXSQLVAR {
 public:
  // aUtf8: the connection exchanges text in UTF-8 rather than Windows-1250.
  explicit TIBXSQLVAR(std::string aName, bool aUtf8 = false);
  TIBXSQLVAR(const TIBXSQLVAR&) = delete;
  TIBXSQLVAR& operator=(const TIBXSQLVAR&) = delete;

  const std::string& Name() const { return fName; }

  bool IsNull() const { return fInd < 0; }
  std::int32_t AsInteger() const;
  std::int64_t AsInt64() const;
  std::string AsString() const;
  tDatumCas AsDateTime() const;

  void SetAsInteger(std::int32_t aHodnota);
  void SetAsInt64(std::int64_t aHodnota);
  void SetAsString(std::string_view aText);
  // Sets NULL.
  void Clear();

  // True once any setter has been called (NULL included).
  bool Nastaveno() const { return fNastaveno; }

  // --- For the layer itself ---

  // Takes the type that the server described and makes the slot NULL of that type.
  void Popis(const XSQLVAR& aPopis);
  // Takes the described type of another slot; the value becomes NULL and not set.
  void PrevezmiPopis(const TIBXSQLVAR& aZdroj);
  // Input: aZnacka (an XSQLVAR of the input descriptor) receives this slot's value from now on.
  // The first marker attached describes the slot.
  void PripojZnacku(XSQLVAR* aZnacka);
  // Output: aVar (an XSQLVAR of the output descriptor) is described into this slot and from now
  // on writes its fetched value into this slot's buffer.
  void PripojVystup(XSQLVAR* aVar);
  // Copies type and value of another slot; counts as set.
  void PrevezmiHodnotu(const TIBXSQLVAR& aZdroj);
  // Sets a text whose bytes are already in the connection's code page.
  void NastavText(std::string_view aBajty);

 private:
  const char* Data() const;
  char* Data();
  bool JeText() const { return fTyp == SQL_TEXT || fTyp == SQL_VARYING; }
  std::string_view SurovyText() const;
  void Zverejni();
  void ZmenTyp(short aTyp, short aScale, short aSubtyp, short aDelka);
  [[noreturn]] void ChybaPrevodu(const char* aCil) const;

  std::string fName;
  bool fUtf8;
  bool fNastaveno = false;

  short fTyp = SQL_LONG;  // without the nullable bit
  short fScale = 0;
  short fSubtyp = 0;
  short fDelka = 4;  // sqllen: bytes of the value, without the length word of a VARYING
  short fInd = -1;

  // The described type: a text marker gets text in the connection's code page.
  bool fPopsanText = false;
  short fPopsanaDelka = 0;
  short fPopsanySubtyp = 0;

  alignas(8) char fCislo[8] = {};  // numbers, dates, blob ids (8 bytes or fewer)
  std::string fText;               // TEXT and VARYING (with its length word), larger types

  std::vector<XSQLVAR*> fZnacky;
};

}  // namespace vendrel
