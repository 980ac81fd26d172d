// Date-times as the service exchanges them between modules: a double counting days since
// 30 December 1899 (local wall-clock time), the time of day as the fraction (0.5 is noon).
// Conversions are exact to the millisecond. All functions are thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace vendrel {

using tDatumCas = double;

inline constexpr std::int64_t kMsZaDen = 86'400'000;

struct tRozlozenyCas {
  int Rok = 1899, Mesic = 12, Den = 30;
  int Hodina = 0, Minuta = 0, Sekunda = 0, Milisekunda = 0;
  bool operator==(const tRozlozenyCas&) const = default;
};

// Builds a date-time from its parts; no validation beyond what the calendar arithmetic does.
tDatumCas EncodeDateTime(const tRozlozenyCas& aCas);
// Splits a date-time into its parts, rounded to the nearest millisecond.
tRozlozenyCas DecodeDateTime(tDatumCas aCas);

// Whole milliseconds since 30 December 1899 00:00, rounded; and back.
std::int64_t NaMilisekundy(tDatumCas aCas);
tDatumCas ZMilisekund(std::int64_t aMs);

// The local wall-clock date-time of a system-clock instant (current time zone).
tDatumCas ZeSystemovehoCasu(std::chrono::system_clock::time_point aOkamzik);

// Czech short date and long time: "dd.mm.yyyy h:nn:ss"; exactly midnight gives the date only.
std::string FormatDatumCas(tDatumCas aCas);

}  // namespace vendrel
