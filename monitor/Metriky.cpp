/*
 * Builds the metrics text in the Prometheus exposition format and writes it to a file that the
 * node exporter's textfile collector reads. tVystup collects the text: Hlavicka adds the HELP and
 * TYPE lines of a metric, and Hodnota adds one sample with its labels. TextMetrik adds a section
 * only for the inputs it is given: per-list download times come from the list states, and the unit
 * and run figures come from the last run. ZapisSouborMetrik writes the finished text to a
 * temporary file beside the target and then renames it over the target.
 */
#include "monitor/Metriky.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/PopisovacSouboru.h"

namespace vendrel {
namespace {

// Every metric name starts with this prefix, in both the HELP and TYPE lines and the sample lines.
constexpr const char* kPredpona = "vendrel_creditcheck_";

const char* Seznam(tDruhSeznamu aDruh) {
  return aDruh == tDruhSeznamu::Aktivni ? "active" : "defunct";
}

// The label value for each unit result; these four strings are also the values of the result label
// in unit_result.
const char* Vysledek(tVysledekJednotky aVysledek) {
  switch (aVysledek) {
    case tVysledekJednotky::NeniTreba:
      return "not_due";
    case tVysledekJednotky::Uspech:
      return "success";
    case tVysledekJednotky::Chyba:
      return "failed";
    case tVysledekJednotky::ZemeNenalezena:
      return "country_missing";
  }
  return "";
}

// Builds the exposition text one append at a time; callers read fText directly once they are done.
class tVystup {
 public:
  void Hlavicka(const char* aJmeno, const char* aTyp, const char* aPopis) {
    fText +=
        Format("# HELP %0:s%1:s %2:s\n# TYPE %0:s%1:s %3:s\n", {kPredpona, aJmeno, aPopis, aTyp});
  }
  void Hodnota(const char* aJmeno, const std::string& aStitky, double aHodnota) {
    char cislo[64];
    // Whole values below 1e15 are printed with no decimals and everything else with three. For
    // example, 3.0 gives "3", and a timestamp of 1700000000.25 gives "1700000000.250".
    if (aHodnota == std::floor(aHodnota) && std::fabs(aHodnota) < 1e15) {
      std::snprintf(cislo, sizeof cislo, "%.0f", aHodnota);
    } else {
      std::snprintf(cislo, sizeof cislo, "%.3f", aHodnota);
    }
    fText += kPredpona;
    fText += aJmeno;
    if (!aStitky.empty()) fText += "{" + aStitky + "}";
    fText += " ";
    fText += cislo;
    fText += "\n";
  }
  std::string fText;
};

// Both label pairs go into every per-list sample, so the same country and list always carry the
// same label set.
std::string Stitky(const std::string& aZeme, tDruhSeznamu aDruh) {
  // Country codes are two letters of our own; nothing needs escaping.
  return Format("country=\"%0:s\",list=\"%1:s\"", {aZeme, Seznam(aDruh)});
}

}  // namespace

double UnixovyCas(tDatumCas aMistni) {
  const tRozlozenyCas c = DecodeDateTime(aMistni);
  std::tm tm{};
  tm.tm_year = c.Rok - 1900;
  tm.tm_mon = c.Mesic - 1;
  tm.tm_mday = c.Den;
  tm.tm_hour = c.Hodina;
  tm.tm_min = c.Minuta;
  tm.tm_sec = c.Sekunda;
  // A value of -1 lets mktime decide whether daylight saving time applies to this local time, so
  // the result is correct on both sides of a DST change.
  tm.tm_isdst = -1;
  // The milliseconds become the fraction of a second: 250 ms adds 0.25.
  return static_cast<double>(std::mktime(&tm)) + c.Milisekunda / 1000.0;
}

std::string TextMetrik(const std::optional<tVysledekBehu>& aPosledniBeh,
                       const std::optional<std::vector<tStavSeznamu>>& aSeznamy) {
  tVystup v;
  if (aSeznamy) {
    v.Hlavicka("last_success_timestamp_seconds", "gauge",
               "Time of the last successful download of the list (0: never).");
    for (const tStavSeznamu& s : *aSeznamy) {
      // A Posledni of 0 means the list was never downloaded. It is exported as 0 and is not passed
      // through mktime.
      v.Hodnota("last_success_timestamp_seconds", Stitky(s.Zeme, s.Druh),
                s.Posledni == 0 ? 0.0 : UnixovyCas(s.Posledni));
    }
  }
  if (aPosledniBeh) {
    const tVysledekBehu& b = *aPosledniBeh;
    v.Hlavicka("unit_rows_written", "gauge", "Staging rows written for the list in the last run.");
    for (const tJednotkaBehu& j : b.Jednotky) {
      v.Hodnota("unit_rows_written", Stitky(j.Zeme, j.Druh), j.Zapsano);
    }
    v.Hlavicka("unit_rows_failed", "gauge", "Staging rows refused for the list in the last run.");
    for (const tJednotkaBehu& j : b.Jednotky) {
      v.Hodnota("unit_rows_failed", Stitky(j.Zeme, j.Druh), j.Chyb);
    }
    v.Hlavicka("unit_result", "gauge",
               "Result of the list in the last run: 1 for the result it had, 0 for the others.");
    for (const tJednotkaBehu& j : b.Jednotky) {
      // Each unit gets one sample per possible result, and only its own result has the value 1.
      // Four units therefore give 16 unit_result lines, which is enough to alert on any one of
      // them.
      for (const auto r : {tVysledekJednotky::NeniTreba, tVysledekJednotky::Uspech,
                           tVysledekJednotky::Chyba, tVysledekJednotky::ZemeNenalezena}) {
        v.Hodnota("unit_result", Stitky(j.Zeme, j.Druh) + ",result=\"" + Vysledek(r) + "\"",
                  j.Vysledek == r ? 1 : 0);
      }
    }
    v.Hlavicka("last_run_start_timestamp_seconds", "gauge", "Start of the last import run.");
    v.Hodnota("last_run_start_timestamp_seconds", "", UnixovyCas(b.Zacatek));
    v.Hlavicka("last_run_duration_seconds", "gauge", "Duration of the last import run.");
    // The duration is taken from the millisecond difference, so 90500 ms is written as 90.500.
    v.Hodnota("last_run_duration_seconds", "",
              static_cast<double>(NaMilisekundy(b.Konec) - NaMilisekundy(b.Zacatek)) / 1000.0);
    v.Hlavicka("last_run_success", "gauge",
               "1 when the last run and every list it reached succeeded, else 0.");
    v.Hodnota("last_run_success", "", b.Uspesny() ? 1 : 0);
    v.Hlavicka("last_run_failed_units", "gauge", "Lists that failed in the last run.");
    v.Hodnota("last_run_failed_units", "", b.PocetSelhanych());
  }
  return v.fText;
}

void ZapisSouborMetrik(const std::string& aSoubor, std::string_view aText) {
  const std::string docasny = aSoubor + ".tmp";
  // Reads errno before unlink can overwrite it, then removes the partial temporary file. It
  // returns the exception, so each call site throws it itself.
  auto selhalo = [&](const char* aKrok) {
    const int e = errno;
    ::unlink(docasny.c_str());
    return tChyba(
        Format("Soubor metrik %0:s nelze zapsat (%1:s): %2:s", {aSoubor, aKrok, std::strerror(e)}));
  };
  // O_TRUNC clears any temporary file left behind by an earlier failed attempt.
  tPopisovacSouboru fd(::open(docasny.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.Platny()) throw selhalo("open");
  const char* p = aText.data();
  std::size_t zbyva = aText.size();
  while (zbyva > 0) {
    const ssize_t n = ::write(fd.fd(), p, zbyva);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 does not set errno, so EIO is set here to give strerror a
      // meaningful message.
      if (n == 0) errno = EIO;
      throw selhalo("write");
    }
    p += n;
    zbyva -= static_cast<std::size_t>(n);
  }
  // The umask must not make the file unreadable for the exporter's user.
  if (::fchmod(fd.fd(), 0644) != 0) throw selhalo("chmod");
  // The data is synced before the rename, so that after a crash the target name cannot point at an
  // empty file.
  if (::fsync(fd.fd()) != 0) throw selhalo("fsync");
  // The descriptor is closed here rather than left to tPopisovacSouboru, so that an error from
  // close is reported.
  if (::close(fd.Uvolni()) != 0) throw selhalo("close");
  // The rename replaces the target in one step, because the temporary file sits beside it in the
  // same directory.
  if (::rename(docasny.c_str(), aSoubor.c_str()) != 0) throw selhalo("rename");
}

}  // namespace vendrel
