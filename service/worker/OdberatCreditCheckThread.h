// The worker: the one thread that does the service's work. It reads Config.ini once, points
// the protocol at the configured file, writes its start-up lines, plans the next start from
// its schedule and then polls about once a second; when the planned start has come and it is
// not paused it performs one import run and plans the next start. On termination it writes
// "Služba ukončena" and an empty line.
//
// What operators see besides the protocol: a journal line per unit that ended and for a run
// that failed, a status text (NastavHlaseniStavu: the last run's result and the next start
// while idle, the current unit, phase and staging progress during a run, at most once a second)
// and, with [Monitor] MetricsFile, the metrics file, written at the start and after every run.
//
// Thread-safety: Start, Terminate, WaitFor, Pozastaveno/NastavPozastaveno and the public
// getters may be called from any thread. The paused flag is guarded by a readers-writer lock,
// the termination flag is atomic, and the configuration values are published under a lock
// (the getters return copies); all other state belongs to the worker thread.
//
// Ownership and lifetime: the host owns the worker, created suspended; it calls Start once,
// and before destroying it Terminate and WaitFor (the destructor does both if the host did
// not). The clock must outlive the worker. The worker writes through GlobalniProtokol().
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "common/DatumCas.h"
#include "common/Hodiny.h"
#include "import/ImportDat.h"
#include "monitor/VysledekBehu.h"
#include "service/KonfiguraceSluzby.h"
#include "service/SeznamCasu.h"

namespace vendrel {

class tZamekBehu;

// How long a scheduled run waits for the run lock held by another process (an administrator's
// /RUN, a second instance, or a stray holder) before it gives up.
inline constexpr std::chrono::minutes kMaxCekaniNaZamekBehu{5};

// The version text of the start-up line.
inline constexpr const char* kVerzeSluzby = "22.84";

// The service name (the systemd unit's name without ".service").
inline constexpr const char* kNazevSluzby = "VendrelCreditCheckImpService";

// The unit file's name: the service name followed by ".service".
inline std::string JmenoJednotky() {
  return std::string(kNazevSluzby) + ".service";
}

// The absolute path of the running executable (from /proc/self/exe). Throws tChyba.
std::string CestaSpustitelnehoSouboru();

// Config.ini in the directory of the running executable.
std::string VychoziKonfiguracniSoubor();

class tOdberatCreditCheckThread {
 public:
  explicit tOdberatCreditCheckThread(std::string aKonfiguracniSoubor = VychoziKonfiguracniSoubor(),
                                     const tHodiny& aHodiny = SystemoveHodiny());
  ~tOdberatCreditCheckThread();
  tOdberatCreditCheckThread(const tOdberatCreditCheckThread&) = delete;
  tOdberatCreditCheckThread& operator=(const tOdberatCreditCheckThread&) = delete;

  // Runs the thread body on a new thread. Throws tChyba when called a second time.
  void Start();
  // Asks the thread body to end; it notices within about 100 ms, and a run in progress after
  // its current staging row.
  void Terminate() { fStop.request_stop(); }
  // Blocks until the thread body has returned (at once when it was never started).
  void WaitFor();
  // Waits at most aLimit for the thread body to return; true when it has (or never started).
  // WaitFor is still needed before destruction.
  bool CekejNaKonec(std::chrono::milliseconds aLimit);
  // Writes "Služba ukončena" and the empty line once per worker: by the thread body at its end,
  // or by the host that ends the process without waiting for the thread any longer.
  void ZapisUkonceni();
  bool Terminated() const { return fStop.stop_requested(); }

  // The paused flag: while set no run starts. It takes effect at the next pass of the loop.
  bool Pozastaveno() const;
  void NastavPozastaveno(bool aPozastaveno);

  // Replaces the import run by aBeh (a run reports failure by throwing).
  // REQUIRES: called before Start.
  void NastavBehImportu(std::function<void()> aBeh);

  // aHlaseni receives the status texts (from the worker's thread). REQUIRES: called before Start.
  void NastavHlaseniStavu(std::function<void(const std::string&)> aHlaseni) {
    fHlaseniStavu = std::move(aHlaseni);
  }

  // One run now, in the calling thread, instead of the thread (the /RUN switch), in two steps.
  // PripravJedenBeh reads Config.ini and points the protocol at the configured file; it throws
  // tChyba when the configuration cannot be read. ProvedJedenBeh writes "Zahájeno
  // zpracování...", takes the run lock (tZamekBehu, no time limit; aPriCekani is called once
  // when another run holds it, before waiting) and performs the import run; an error of the
  // run is logged as its bare message. Returns true when the run completed (units that failed
  // were logged and rolled back; PosledniBeh tells them), false when the run itself failed.
  // REQUIRES: Start is never called on this object.
  // With aSouborProtokolu false the protocol file is left alone (the dry run writes nothing
  // there); the lines then go to the echo only.
  void PripravJedenBeh(bool aSouborProtokolu = true);
  bool ProvedJedenBeh(const std::function<void()>& aPriCekani = {});
  // The result of the last import run (none before the first, nor for a run replaced by
  // NastavBehImportu). REQUIRES: the thread is not running (for ProvedJedenBeh).
  const std::optional<tVysledekBehu>& PosledniBeh() const { return fPosledniBeh; }

  // The longest wait of a scheduled run for the run lock that another process holds; after it
  // the run is skipped with a journal line that names the holder. REQUIRES: called before Start.
  void NastavLimitCekaniNaZamek(std::chrono::milliseconds aLimit) { fLimitCekaniNaZamek = aLimit; }

  // Every protocol line also goes to *aVystup, with the same time stamp, in UTF-8 and ended by
  // a line feed (nullptr: the protocol file only). REQUIRES: called before Start or
  // ProvedJedenBeh; *aVystup outlives the runs.
  void NastavOzvenu(std::ostream* aVystup) { fOzvena = aVystup; }

  // The administrator's switches (/FORCE, /DRYRUN) for the runs of ProvedJedenBeh, and where
  // each unit's outcome goes. REQUIRES: called before ProvedJedenBeh, never with Start.
  void NastavRezim(tRezimBehu aRezim, tZpravaJednotky aZprava = {}) {
    fRezim = aRezim;
    fZpravaJednotky = std::move(aZprava);
  }

  // The configuration as read at the start of the thread body (the creation values before).
  const std::string& KonfiguracniSoubor() const { return fKonfiguracniSoubor; }
  std::string DatabaseServer() const { return Precti(fDatabaseServer); }
  std::string DatabaseName() const { return Precti(fDatabaseName); }
  std::string DatabaseUser() const { return Precti(fDatabaseUser); }
  std::string DatabasePassword() const { return Precti(fDatabasePassword); }
  std::string DatabaseRole() const { return Precti(fDatabaseRole); }
  std::string Log() const { return Precti(fLog); }
  std::int32_t DataMinProdlevaMinut() const { return Precti(fDataMinProdlevaMinut); }
  std::int32_t ZanikMinProdlevaMinut() const { return Precti(fZanikMinProdlevaMinut); }
  // Rows per batch of the staging inserts, at least 1.
  std::int32_t StagingBatch() const { return Precti(fStagingBatch); }
  // The planned start of the next run (local date-time; -1 with an empty schedule).
  tDatumCas NejblizsiZacatekImport() const { return fNejblizsiZacatekImport.load(); }

 private:
  void Execute();
  // Reads Config.ini into the fields below; absent file: nothing changes. Throws tChyba for a
  // file that cannot be read or a malformed scrambled password.
  void NactiKonfiguraci();
  // One import run (tImportDat) with the configuration read, the CreditCheck client and this
  // worker's stop; keeps its result (PosledniBeh), writes the metrics file; throws what the run
  // throws.
  void ProvedImport();
  // The values of a run from the configuration read.
  tNastaveniImportu NastaveniImportu() const;
  // Writes [Monitor] MetricsFile (if set) from the last run and the lists' state in the
  // database; a failure goes to the journal.
  void ZapisMetriky();
  void HlasStav(const std::string& aText);
  void NaplanujDalsiImport();
  // Takes the run lock for a scheduled run, waiting at most fLimitCekaniNaZamek. Throws tChyba
  // on a stop request and when the time runs out (then also into the journal).
  void ZamkniBeh(tZamekBehu& aZamek);
  // Journal lines for what the protocol cannot say itself: a configured protocol file that is
  // not open (another process holds it, or it cannot be opened; tried again first), plain http
  // endpoints. Called at start-up and before each run.
  void HlasProtokolBezSouboru();
  void HlasNesifrovaneAdresy();
  void Protokoluj(const std::string& aText);

  template <class T>
  T Precti(const T& aPole) const {
    std::lock_guard lock(fKonfiguraceZamek);
    return aPole;
  }

  bool fPozastaveno = false;
  mutable std::shared_mutex fPozastavenoPristup;
  tSeznamCasu CasyZpracovani;

  // Written by the constructor and by NactiKonfiguraci (under fKonfiguraceZamek); the worker
  // thread reads them without the lock, other threads through the getters.
  std::int32_t fDataMinProdlevaMinut = 600;
  std::int32_t fZanikMinProdlevaMinut = 43200;
  std::string fDatabaseServer;
  std::string fDatabaseName;
  std::string fDatabaseUser;
  std::string fDatabasePassword;
  std::string fDatabaseRole;
  std::string fLog;
  std::int32_t fStagingBatch = kVychoziStagingBatch;
  std::int32_t fMaxFailedRowsPercent = 1;
  std::int32_t fMaxShrinkPercent = 10;
  std::int32_t fDatabaseCallLimitS = 1800;
  std::uint64_t fMaxRozbalenoB = 0;  // 0 until read: the client's default
  std::string fMetricsFile;
  mutable std::mutex fKonfiguraceZamek;

  std::atomic<tDatumCas> fNejblizsiZacatekImport{0};

  const std::string fKonfiguracniSoubor;
  const tHodiny& fHodiny;
  std::function<void()> fBehImportu;
  std::function<void(const std::string&)> fHlaseniStavu;
  std::optional<tVysledekBehu> fPosledniBeh;  // worker thread (or /RUN) only
  std::ostream* fOzvena = nullptr;
  tRezimBehu fRezim;
  tZpravaJednotky fZpravaJednotky;
  std::stop_source fStop;
  std::chrono::milliseconds fLimitCekaniNaZamek{kMaxCekaniNaZamekBehu};
  bool fSpusteno = false;  // host thread only
  std::atomic<bool> fUkonceniZapsano{false};
  std::mutex fKonecZamek;
  std::condition_variable fKonecSignal;
  bool fSkoncilo = false;  // under fKonecZamek: the thread body has returned
  std::thread fVlakno;
};

}  // namespace vendrel
