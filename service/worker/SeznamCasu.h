// The schedule: a list of times of day at which an import run is due, filled from the text of
// the configuration's Time key and asked for the next moment at which a run is due.
//
// A time of day is the fraction of a day since midnight (0 <= t < 1); every time the text form
// can express is a whole number of milliseconds divided by 86400000.
//
// Text form: entries separated by blanks; an entry is a time ("8", "8:05", "23:59:30",
// "23:59:30,250", with an optional AM/PM marker right before or after) or a series
// start-end@step ("08:00-16:00@02:00", step at least one minute). Entries that cannot be read
// are skipped without a message.
//
// Not thread-safe: one owner fills it and then only reads it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/DatumCas.h"
#include "common/Hodiny.h"

namespace vendrel {

class tSeznamCasu {
 public:
  std::size_t Count() const { return fCasy.size(); }
  double operator[](std::size_t aIndex) const { return fCasy.at(aIndex); }
  std::vector<double>::const_iterator begin() const { return fCasy.begin(); }
  std::vector<double>::const_iterator end() const { return fCasy.end(); }
  void Clear() { fCasy.clear(); }
  void Sort();

  // Adds the times of aVstup (text form above) and sorts the whole list ascending. Does not
  // clear the list first; equal times stay separate items. Never fails.
  void PridejZTextu(std::string_view aVstup);

  // Appends one time of day, without sorting. Throws tChyba unless 0 <= aCas < 1.
  void PridejCas(double aCas);

  // The times in list order as "hh:nn" joined by single blanks ("" for an empty list);
  // seconds are dropped after rounding to the nearest millisecond.
  std::string AsString() const;

  // The earliest local date-time strictly after aHodiny's now at which a listed time falls,
  // today or tomorrow; -1 when the list is empty. Exact to the millisecond.
  tDatumCas NajdiNejblizsiDatumACas(const tHodiny& aHodiny = SystemoveHodiny()) const;

 private:
  std::vector<double> fCasy;
};

// The entries of a schedule text that PridejZTextu skips, in text order ("23.00" of
// "23.00 8:00"): the start-up and /CHECK name them, since the schedule itself stays silent.
std::vector<std::string> NectitelnePolozky(std::string_view aVstup);

}  // namespace vendrel
