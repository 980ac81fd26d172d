/*
 * Holds the buffer of one value slot and keeps every attached XSQLVAR pointing into it. Popis or
 * PrevezmiPopis records the described type. Setters change the type through ZmenTyp when a value
 * needs another one. Zverejni then copies type, length, data pointer and indicator into each
 * attached XSQLVAR. Values of 8 bytes or fewer live in fCislo; text and longer values live in
 * fText, and Data chooses between them. Getters read the buffer by its current type and scale.
 */
#include "db/IBXSQLVAR.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "db/FbKlient.h"

namespace vendrel {
namespace {

// The character set number, in the low byte of a text subtype, whose bytes AsString returns
// unconverted.
constexpr short kCharsetOctets = 1;
constexpr std::size_t kMaxDelkaTextu = 32765;  // sqllen is a 16-bit length

// Copies through memcpy, so the source pointer may be unaligned and no type-punning cast is
// needed.
template <class T>
T Precti(const char* aData) {
  T v;
  std::memcpy(&v, aData, sizeof v);
  return v;
}

// Returns 1 for n <= 0; callers cap n at 18, because 10^18 is the largest power of ten that fits
// in int64.
std::int64_t Mocnina10(int n) {
  std::int64_t v = 1;
  while (n-- > 0) v *= 10;
  return v;
}

// A scaled integer as decimal text with the Czech decimal separator.
std::string DesetinnyText(std::int64_t aHodnota, short aScale) {
  // A non-negative scale multiplies by 10^scale, so zeros are appended: 12 with scale 2 gives
  // "1200", while 0 stays "0".
  if (aScale >= 0) {
    std::string s = std::to_string(aHodnota);
    if (aHodnota != 0) s.append(static_cast<std::size_t>(aScale), '0');
    return s;
  }
  const std::size_t mista = static_cast<std::size_t>(-aScale);
  const bool zaporne = aHodnota < 0;
  // Magnitude as unsigned so that the minimum value does not overflow.
  std::uint64_t m =
      zaporne ? 0 - static_cast<std::uint64_t>(aHodnota) : static_cast<std::uint64_t>(aHodnota);
  std::string cislice = std::to_string(m);
  // Pads so that at least one digit comes before the separator: 5 with scale -3 becomes "0005",
  // then "0,005".
  if (cislice.size() <= mista) cislice = std::string(mista + 1 - cislice.size(), '0') + cislice;
  const std::size_t cela = cislice.size() - mista;
  std::string v = zaporne ? "-" : "";
  v.append(cislice, 0, cela);
  v += ',';
  v.append(cislice, cela, mista);
  return v;
}

// For a pure time (aDatum false), the date fields keep the values tRozlozenyCas starts with.
tDatumCas ZTm(const std::tm& t, bool aDatum) {
  tRozlozenyCas c;
  if (aDatum) {
    c.Rok = t.tm_year + 1900;
    c.Mesic = t.tm_mon + 1;
    c.Den = t.tm_mday;
  }
  c.Hodina = t.tm_hour;
  c.Minuta = t.tm_min;
  c.Sekunda = t.tm_sec;  // fractions of a second are dropped
  return EncodeDateTime(c);
}

}  // namespace

TIBXSQLVAR::TIBXSQLVAR(std::string aName, bool aUtf8) : fName(std::move(aName)), fUtf8(aUtf8) {}

// Must make the same choice ZmenTyp makes when it sizes fText, or the XSQLVARs would point at the
// wrong buffer.
const char* TIBXSQLVAR::Data() const {
  return (JeText() || fDelka > static_cast<short>(sizeof fCislo)) ? fText.data() : fCislo;
}

char* TIBXSQLVAR::Data() {
  return (JeText() || fDelka > static_cast<short>(sizeof fCislo)) ? fText.data() : fCislo;
}

// Must run after every type change or copy of fText, because resizing or assigning fText may move
// its data. The nullable bit is always set, so the server honours fInd.
void TIBXSQLVAR::Zverejni() {
  char* data = Data();
  for (XSQLVAR* z : fZnacky) {
    z->sqltype = static_cast<short>(fTyp | 1);
    z->sqlscale = fScale;
    z->sqlsubtype = fSubtyp;
    z->sqllen = fDelka;
    z->sqldata = data;
    z->sqlind = &fInd;
  }
}

void TIBXSQLVAR::ZmenTyp(short aTyp, short aScale, short aSubtyp, short aDelka) {
  fTyp = aTyp;
  fScale = aScale;
  fSubtyp = aSubtyp;
  fDelka = aDelka;
  // A VARYING needs two more bytes for its length word. Shrinking fText keeps its capacity, so a
  // shorter value after a longer one does not reallocate.
  if (fTyp == SQL_VARYING) {
    fText.resize(static_cast<std::size_t>(fDelka) + 2);
  } else if (fTyp == SQL_TEXT || fDelka > static_cast<short>(sizeof fCislo)) {
    fText.resize(static_cast<std::size_t>(fDelka));
  }
  Zverejni();
}

// Strips the nullable bit and clamps a negative sqllen to 0. It then records the described text
// form that NastavText keeps sending.
void TIBXSQLVAR::Popis(const XSQLVAR& aPopis) {
  fInd = -1;
  fNastaveno = false;
  ZmenTyp(static_cast<short>(aPopis.sqltype & ~1), aPopis.sqlscale, aPopis.sqlsubtype,
          std::max<short>(aPopis.sqllen, 0));
  fPopsanText = JeText();
  fPopsanaDelka = fPopsanText ? fDelka : 0;
  fPopsanySubtyp = fSubtyp;
}

void TIBXSQLVAR::PrevezmiPopis(const TIBXSQLVAR& aZdroj) {
  fInd = -1;
  fNastaveno = false;
  ZmenTyp(aZdroj.fTyp, aZdroj.fScale, aZdroj.fSubtyp, aZdroj.fDelka);
  fPopsanText = aZdroj.fPopsanText;
  fPopsanaDelka = aZdroj.fPopsanaDelka;
  fPopsanySubtyp = aZdroj.fPopsanySubtyp;
}

// Only the first marker describes the slot; later markers of the same name are pointed at the
// existing buffer, and the current value is kept.
void TIBXSQLVAR::PripojZnacku(XSQLVAR* aZnacka) {
  if (fZnacky.empty()) {
    fZnacky.push_back(aZnacka);
    Popis(*aZnacka);
  } else {
    fZnacky.push_back(aZnacka);
    Zverejni();
  }
}

void TIBXSQLVAR::PripojVystup(XSQLVAR* aVar) {
  // Kept among the attached XSQLVARs so that the buffer it points to is always this slot's.
  fZnacky.push_back(aVar);
  Popis(*aVar);
}

// The described fields stay this slot's own; Zverejni is needed because fText was reassigned.
void TIBXSQLVAR::PrevezmiHodnotu(const TIBXSQLVAR& aZdroj) {
  fTyp = aZdroj.fTyp;
  fScale = aZdroj.fScale;
  fSubtyp = aZdroj.fSubtyp;
  fDelka = aZdroj.fDelka;
  fText = aZdroj.fText;
  std::memcpy(fCislo, aZdroj.fCislo, sizeof fCislo);
  fInd = aZdroj.fInd;
  fNastaveno = true;
  Zverejni();
}

void TIBXSQLVAR::SetAsInteger(std::int32_t aHodnota) {
  // ZmenTyp, and with it Zverejni, runs only when the type actually differs, so repeated integer
  // sets skip it.
  if (fTyp != SQL_LONG || fScale != 0 || fDelka != 4) ZmenTyp(SQL_LONG, 0, 0, 4);
  std::memcpy(fCislo, &aHodnota, sizeof aHodnota);
  fInd = 0;
  fNastaveno = true;
}

void TIBXSQLVAR::SetAsInt64(std::int64_t aHodnota) {
  if (fTyp != SQL_INT64 || fScale != 0 || fDelka != 8) ZmenTyp(SQL_INT64, 0, 0, 8);
  std::memcpy(fCislo, &aHodnota, sizeof aHodnota);
  fInd = 0;
  fNastaveno = true;
}

// ASCII bytes are the same in UTF-8 and Windows-1250, so only non-ASCII text on a non-UTF-8
// connection is converted.
void TIBXSQLVAR::SetAsString(std::string_view aText) {
  if (fUtf8 || JeAscii(aText)) {
    NastavText(aText);
  } else {
    NastavText(Utf8NaCp1250(aText));
  }
}

void TIBXSQLVAR::NastavText(std::string_view aBajty) {
  // A slot described as non-text gets the raw bytes with subtype 0 for the server to convert, and
  // there an empty text means NULL.
  const bool text = fPopsanText || fZnacky.empty();
  if (!text && aBajty.empty()) {
    Clear();
    return;
  }
  if (aBajty.size() > kMaxDelkaTextu) {
    throw tChyba(Format("Text value of parameter %s is longer than %d bytes",
                        {fName, static_cast<int>(kMaxDelkaTextu)}));
  }
  // The declared length only grows, so the same statement keeps one message format for
  // every row instead of a new one for each length.
  short delka = std::max(static_cast<short>(aBajty.size()), text ? fPopsanaDelka : short{0});
  // An existing VARYING never shrinks: after a 10-byte value, a 3-byte value keeps length 10, and
  // only the length word changes.
  if (fTyp == SQL_VARYING) delka = std::max(delka, fDelka);
  const short subtyp = text ? fPopsanySubtyp : short{0};
  if (fTyp != SQL_VARYING || fDelka != delka || fSubtyp != subtyp || fScale != 0) {
    ZmenTyp(SQL_VARYING, 0, subtyp, delka);
  }
  const auto n = static_cast<short>(aBajty.size());
  // The length word holds the actual byte count, which may be less than the declared length.
  std::memcpy(fText.data(), &n, sizeof n);
  if (n > 0) std::memcpy(fText.data() + sizeof n, aBajty.data(), aBajty.size());
  fInd = 0;
  fNastaveno = true;
}

// The value bytes are left as they are; only the indicator marks NULL.
void TIBXSQLVAR::Clear() {
  fInd = -1;
  fNastaveno = true;
}

std::string_view TIBXSQLVAR::SurovyText() const {
  // A CHAR spans its whole declared length, trailing blanks included. A VARYING's length word is
  // clamped to 0..fDelka.
  if (fTyp == SQL_TEXT) return std::string_view(fText.data(), static_cast<std::size_t>(fDelka));
  const short n = std::clamp<short>(Precti<short>(fText.data()), 0, fDelka);
  return std::string_view(fText.data() + 2, static_cast<std::size_t>(n));
}

void TIBXSQLVAR::ChybaPrevodu(const char* aCil) const {
  throw tChyba(Format("Invalid data conversion: %s cannot be read as %s", {fName, aCil}));
}

std::int64_t TIBXSQLVAR::AsInt64() const {
  if (IsNull()) return 0;
  std::int64_t v = 0;
  switch (fTyp) {
    case SQL_SHORT:
      v = Precti<std::int16_t>(fCislo);
      break;
    case SQL_LONG:
      v = Precti<std::int32_t>(fCislo);
      break;
    case SQL_INT64:
      v = Precti<std::int64_t>(fCislo);
      break;
    case SQL_BOOLEAN:
      return fCislo[0] != 0 ? 1 : 0;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      const double d = fTyp == SQL_FLOAT ? Precti<float>(fCislo) : Precti<double>(fCislo);
      // Compares the truncated value against ±2^63; the negated form makes NaN fail as well and
      // throw.
      if (!(std::trunc(d) >= -9223372036854775808.0 && std::trunc(d) < 9223372036854775808.0)) {
        throw tChyba(Format("Integer value of %s out of range", {fName}));
      }
      return static_cast<std::int64_t>(std::trunc(d));
    }
    case SQL_TEXT:
    case SQL_VARYING: {
      // After OrizniRidici the text must be one whole decimal integer. A single leading '+' is
      // skipped because from_chars rejects it. Scale is not applied to text.
      const std::string_view t = OrizniRidici(SurovyText());
      const char* zacatek = t.data() + (!t.empty() && t.front() == '+' ? 1 : 0);
      auto [konec, chyba] = std::from_chars(zacatek, t.data() + t.size(), v);
      if (t.empty() || chyba != std::errc() || konec != t.data() + t.size()) {
        ChybaPrevodu("an integer");
      }
      return v;
    }
    default:
      ChybaPrevodu("an integer");
  }
  // Negative scale divides and truncates toward zero: 12345 with scale -2 gives 123.
  if (fScale < 0) return v / Mocnina10(std::min(-fScale, 18));
  if (fScale > 0) {
    const std::int64_t m = Mocnina10(std::min<int>(fScale, 18));
    // Checks before multiplying: with scale 2, any v above max/100 would overflow.
    if (v > std::numeric_limits<std::int64_t>::max() / m ||
        v < std::numeric_limits<std::int64_t>::min() / m) {
      throw tChyba(Format("Integer value of %s out of range", {fName}));
    }
    return v * m;
  }
  return v;
}

std::int32_t TIBXSQLVAR::AsInteger() const {
  const std::int64_t v = AsInt64();
  if (v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    throw tChyba(Format("Integer value of %s out of range", {fName}));
  }
  return static_cast<std::int32_t>(v);
}

std::string TIBXSQLVAR::AsString() const {
  if (IsNull()) return std::string();
  switch (fTyp) {
    case SQL_TEXT:
    case SQL_VARYING: {
      const std::string_view t = SurovyText();
      // Octets subtypes and UTF-8 connections return the bytes unchanged; anything else is
      // converted from Windows-1250.
      if (fUtf8 || (fSubtyp & 0xFF) == kCharsetOctets) return std::string(t);
      return Cp1250NaUtf8(t);
    }
    case SQL_SHORT:
      return DesetinnyText(Precti<std::int16_t>(fCislo), fScale);
    case SQL_LONG:
      return DesetinnyText(Precti<std::int32_t>(fCislo), fScale);
    case SQL_INT64:
      return DesetinnyText(Precti<std::int64_t>(fCislo), fScale);
    case SQL_BOOLEAN:
      return fCislo[0] != 0 ? "True" : "False";
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      const double d = fTyp == SQL_FLOAT ? Precti<float>(fCislo) : Precti<double>(fCislo);
      char buf[32];
      auto [konec, chyba] = std::to_chars(buf, buf + sizeof buf, d);
      // If to_chars fails, the text is empty; otherwise the point becomes a comma, as in
      // DesetinnyText.
      std::string s(buf, chyba == std::errc() ? konec : buf);
      std::replace(s.begin(), s.end(), '.', ',');
      return s;
    }
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
      return FormatDatumCas(AsDateTime());
    default:
      ChybaPrevodu("text");
  }
}

tDatumCas TIBXSQLVAR::AsDateTime() const {
  if (IsNull()) return 0;
  std::tm t{};
  switch (fTyp) {
    case SQL_TIMESTAMP: {
      const auto ts = Precti<ISC_TIMESTAMP>(fCislo);
      // Decodes through the client library functions that FbKlient returns; ZTm drops fractions of
      // a second.
      FbKlient().isc_decode_timestamp(&ts, &t);
      return ZTm(t, true);
    }
    case SQL_TYPE_DATE: {
      const auto d = Precti<ISC_DATE>(fCislo);
      FbKlient().isc_decode_sql_date(&d, &t);
      return ZTm(t, true);
    }
    case SQL_TYPE_TIME: {
      const auto c = Precti<ISC_TIME>(fCislo);
      FbKlient().isc_decode_sql_time(&c, &t);
      return ZTm(t, false);
    }
    default:
      ChybaPrevodu("a date-time");
  }
}

}  // namespace vendrel
