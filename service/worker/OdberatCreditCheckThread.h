// The worker: the one thread that does the service's work. It reads Config.ini once, points
// the protocol at the configured file, writes its start-up lines, plans the next start from
// its schedule and then polls about once a second; when the planned start has come and it is
// not paused it performs one import run and plans the next start. On termination it writes
// "Služba ukončena" and an empty line.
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
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "common/DatumCas.h"
#include "common/Hodiny.h"
#include "service/KonfiguraceSluzby.h"
#include "service/SeznamCasu.h"

namespace vendrel {

// The version text of the start-up line.
inline constexpr const char* kVerzeSluzby = "22.84";

// The service name (the systemd unit's name without ".service").
inline constexpr const char* kNazevSluzby = "VendrelCreditCheckImpService";

// The unit file's name: the service name followed by ".service".
inline std::string JmenoJednotky() { return std::string(kNazevSluzby) + ".service"; }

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
  bool Terminated() const { return fStop.stop_requested(); }

  // The paused flag: while set no run starts. It takes effect at the next pass of the loop.
  bool Pozastaveno() const;
  void NastavPozastaveno(bool aPozastaveno);

  // Replaces the import run by aBeh (a run reports failure by throwing).
  // REQUIRES: called before Start.
  void NastavBehImportu(std::function<void()> aBeh);

  // One run now, in the calling thread, instead of the thread (the /RUN switch), in two steps.
  // PripravJedenBeh reads Config.ini and points the protocol at the configured file; it throws
  // tChyba when the configuration cannot be read. ProvedJedenBeh writes "Zahájeno
  // zpracování...", takes the run lock (tZamekBehu on Config.ini; aPriCekani is called once
  // when another run holds it, before waiting) and performs the import run; an error of the
  // run is logged as its bare message. Returns true when the run completed (units that failed
  // were logged and rolled back), false when the run itself failed.
  // REQUIRES: Start is never called on this object.
  void PripravJedenBeh();
  bool ProvedJedenBeh(const std::function<void()>& aPriCekani = {});

  // Every protocol line also goes to *aVystup, with the same time stamp, in UTF-8 and ended by
  // a line feed (nullptr: the protocol file only). REQUIRES: called before Start or
  // ProvedJedenBeh; *aVystup outlives the runs.
  void NastavOzvenu(std::ostream* aVystup) { fOzvena = aVystup; }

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
  // worker's stop; throws what the run throws.
  void ProvedImport();
  void NaplanujDalsiImport();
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
  std::uint64_t fMaxRozbalenoB = 0;  // 0 until read: the client's default
  mutable std::mutex fKonfiguraceZamek;

  std::atomic<tDatumCas> fNejblizsiZacatekImport{0};

  const std::string fKonfiguracniSoubor;
  const tHodiny& fHodiny;
  std::function<void()> fBehImportu;
  std::ostream* fOzvena = nullptr;
  std::stop_source fStop;
  bool fSpusteno = false;  // host thread only
  std::thread fVlakno;
};

}  // namespace vendrel
