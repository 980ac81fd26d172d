// Item records and item lists of the CreditCheck downloads. The unpacked payload is a text with
// one item per line: "record number;ICO;rating" for active subjects, the ICO alone for defunct
// subjects. Nacti of a record parses one line (never fails); Nacti of a list replaces the list
// by the items of a whole text, skipping lines that are not items.
// Records are plain values; lists own their records. Not thread-safe: one owner at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/PametovyProud.h"
#include "creditcheck/KratkyText.h"
#include "creditcheck/PolePolozek.h"

namespace vendrel {

// An active subject.
struct tCreditCheckDataPolozka {
  std::int64_t IdZaznamu = -1;  // CreditCheck's record number; -1 when unreadable
  tKratkyText Ico;              // as delivered, without surrounding blanks (UTF-8)
  std::int32_t Semafor = -1;    // the rating; -1 when unreadable

  // Sets every field from one line (UTF-8). A line with fewer than three ";"-separated fields
  // gives -1, "", -1.
  void Nacti(std::string_view aVstup);

  bool operator==(const tCreditCheckDataPolozka&) const = default;
};
// A million of them are held at once: 24 bytes each.
static_assert(sizeof(tCreditCheckDataPolozka) == 24);

// A subject that has ceased to exist.
struct tCreditCheckZaniklaPolozka {
  tKratkyText Ico;  // the whole line without surrounding blanks (UTF-8)

  void Nacti(std::string_view aVstup);

  bool operator==(const tCreditCheckZaniklaPolozka&) const = default;
};

// A growable list of records held by value, in the order they were added. A full list has a
// million items, so its storage is mapped in huge pages (tPolePolozek).
template <class TPolozka>
class tSeznamPolozek {
 public:
  std::size_t Count() const { return fPolozky.size(); }
  const TPolozka& operator[](std::size_t aIndex) const { return fPolozky[aIndex]; }
  void Add(const TPolozka& aPolozka) { fPolozky.push_back(aPolozka); }
  void Clear() { fPolozky.clear(); }
  auto begin() const { return fPolozky.begin(); }
  auto end() const { return fPolozky.end(); }

 protected:
  tPolePolozek<TPolozka> fPolozky;
};

// Reading a text (Nacti of both lists): the text is the bytes of aZdroj from its position to
// its end (the position moves to the end). A byte-order mark selects UTF-8 (EF BB BF), UTF-16
// little-endian (FF FE) or big-endian (FE FF); without one the text is Windows-1250. Lines end
// with CR LF, LF or CR. A null aZdroj leaves the list as it is. The records count against
// aMaxB (the bound of an unpacked list, MaxUnpackedMB) with the text they come from, so that a
// text of short lines cannot turn into a list many times its size; past it Nacti throws.
inline constexpr std::uint64_t kVychoziMaxPolozekB = std::uint64_t{1} << 30;

// Active subjects: a line becomes an item when its record number is greater than 0.
class tCreditCheckDataPolozky : public tSeznamPolozek<tCreditCheckDataPolozka> {
 public:
  void Nacti(tPametovyProud* aZdroj, std::uint64_t aMaxB = kVychoziMaxPolozekB);
};

// Defunct subjects: a line becomes an item when its ICO is not empty.
class tCreditCheckZaniklePolozky : public tSeznamPolozek<tCreditCheckZaniklaPolozka> {
 public:
  void Nacti(tPametovyProud* aZdroj, std::uint64_t aMaxB = kVychoziMaxPolozekB);
};

}  // namespace vendrel
