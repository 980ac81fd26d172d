/*
 * Converts between the day-count doubles, whole milliseconds, calendar parts and the system clock.
 * Every conversion passes through an integer count of milliseconds. EncodeDateTime builds days and
 * milliseconds with std::chrono calendar arithmetic and hands the sum to ZMilisekund.
 * DecodeDateTime rounds with NaMilisekundy and splits the count back into parts, so a value
 * survives the round trip to the millisecond. ZeSystemovehoCasu goes through localtime_r, and
 * FormatDatumCas through DecodeDateTime.
 */
#include "common/DatumCas.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace vendrel {
namespace {

using namespace std::chrono;

// Day zero of tDatumCas. Subtracting it from a sys_days gives the whole-day part; for example, 31
// December 1899 is day 1.
constexpr sys_days kPocatek = sys_days{year{1899} / December / 30};

}  // namespace

std::int64_t NaMilisekundy(tDatumCas aCas) {
  return static_cast<std::int64_t>(std::llround(aCas * static_cast<double>(kMsZaDen)));
}

tDatumCas ZMilisekund(std::int64_t aMs) {
  // Split first so that the day part stays exact and the fraction carries the precision.
  const std::int64_t dny = aMs >= 0 ? aMs / kMsZaDen : -((-aMs + kMsZaDen - 1) / kMsZaDen);
  // Floor division above keeps zbytek in [0, kMsZaDen), so the fraction is never negative. For -1
  // ms, dny is -1 and zbytek is 86,399,999.
  const std::int64_t zbytek = aMs - dny * kMsZaDen;
  return static_cast<double>(dny) + static_cast<double>(zbytek) / static_cast<double>(kMsZaDen);
}

tDatumCas EncodeDateTime(const tRozlozenyCas& aCas) {
  const sys_days den = sys_days{year{aCas.Rok} / month{static_cast<unsigned>(aCas.Mesic)} /
                                day{static_cast<unsigned>(aCas.Den)}};
  const std::int64_t dny = (den - kPocatek).count();
  const std::int64_t ms =
      ((static_cast<std::int64_t>(aCas.Hodina) * 60 + aCas.Minuta) * 60 + aCas.Sekunda) * 1000 +
      aCas.Milisekunda;
  return ZMilisekund(dny * kMsZaDen + ms);
}

tRozlozenyCas DecodeDateTime(tDatumCas aCas) {
  const std::int64_t celkem = NaMilisekundy(aCas);
  std::int64_t dny = celkem / kMsZaDen;
  std::int64_t ms = celkem % kMsZaDen;
  // C++ division truncates toward zero. For a total before 30 December 1899, the remainder is
  // moved into [0, kMsZaDen) and a day is borrowed, so -1 ms decodes as 29 December 1899
  // 23:59:59.999.
  if (ms < 0) {
    ms += kMsZaDen;
    --dny;
  }
  const year_month_day ymd{kPocatek + days{dny}};
  tRozlozenyCas r;
  r.Rok = static_cast<int>(ymd.year());
  r.Mesic = static_cast<int>(static_cast<unsigned>(ymd.month()));
  r.Den = static_cast<int>(static_cast<unsigned>(ymd.day()));
  r.Hodina = static_cast<int>(ms / 3'600'000);
  r.Minuta = static_cast<int>(ms / 60'000 % 60);
  r.Sekunda = static_cast<int>(ms / 1000 % 60);
  r.Milisekunda = static_cast<int>(ms % 1000);
  return r;
}

tDatumCas ZeSystemovehoCasu(system_clock::time_point aOkamzik) {
  const auto ms = duration_cast<milliseconds>(aOkamzik.time_since_epoch()).count();
  std::time_t sekundy = static_cast<std::time_t>(ms / 1000);
  int zbytekMs = static_cast<int>(ms % 1000);
  // The same floor correction for instants before the Unix epoch: -1 ms gives sekundy -1 and
  // zbytekMs 999.
  if (zbytekMs < 0) {
    zbytekMs += 1000;
    --sekundy;
  }
  std::tm tm{};
  localtime_r(&sekundy, &tm);
  return EncodeDateTime(
      {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, zbytekMs});
}

std::string FormatDatumCas(tDatumCas aCas) {
  const tRozlozenyCas r = DecodeDateTime(aCas);
  char buf[64];
  // Only exact midnight, after rounding to the millisecond, drops the time part. Milliseconds are
  // never printed.
  if (r.Hodina == 0 && r.Minuta == 0 && r.Sekunda == 0 && r.Milisekunda == 0) {
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", r.Den, r.Mesic, r.Rok);
  } else {
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %d:%02d:%02d", r.Den, r.Mesic, r.Rok, r.Hodina,
                  r.Minuta, r.Sekunda);
  }
  return buf;
}

}  // namespace vendrel
