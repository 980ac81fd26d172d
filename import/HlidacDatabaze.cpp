#include "import/HlidacDatabaze.h"

#include <optional>

#include "db/IBDatabase.h"

namespace vendrel {

namespace {

// How often the watchdog looks; a stop wakes it at once.
constexpr std::chrono::milliseconds kKrok{100};

}  // namespace

tHlidacDatabaze::tHlidacDatabaze(TIBDatabase& aDatabaze, std::stop_token aStop,
                                 std::chrono::milliseconds aLimitVolani,
                                 std::chrono::milliseconds aLhuta)
    : fDatabaze(aDatabaze),
      fStop(std::move(aStop)),
      fLimit(aLimitVolani),
      fLhuta(aLhuta),
      fPosledni(tHodiny::now().time_since_epoch().count()),
      fVlakno([this] { Smycka(); }) {}

tHlidacDatabaze::~tHlidacDatabaze() {
  {
    std::lock_guard lock(fZamek);
    fKonec = true;
  }
  fSignal.notify_all();
  fVlakno.join();
}

void tHlidacDatabaze::Zije() {
  fPosledni.store(tHodiny::now().time_since_epoch().count());
}

void tHlidacDatabaze::Uklid() {
  NastavStav(tStav::Uklid);
}

void tHlidacDatabaze::Prace() {
  NastavStav(tStav::Prace);
}

void tHlidacDatabaze::NastavStav(tStav aStav) {
  Zije();
  fStav.store(aStav);
}

void tHlidacDatabaze::Smycka() {
  // Registered before the lock is taken: the callback takes it, also when it runs at once here.
  const std::stop_callback probud(fStop, [this] {
    std::lock_guard lock(fZamek);
    fSignal.notify_all();
  });
  std::unique_lock lock(fZamek);
  std::optional<tHodiny::time_point> lhutaOd;  // since the stop, or since the run came back
  bool zruseno = false;                        // Preruseni sent
  bool zavreno = false;                        // PreruseniTvrde sent
  while (!fKonec && !zavreno) {
    fSignal.wait_for(lock, kKrok);
    if (fKonec) break;
    const tHodiny::time_point ted = tHodiny::now();
    const tStav stav = fStav.load();
    if (fStop.stop_requested()) {
      // Outside the database the run watches the stop itself; the grace counts from its return.
      if (stav == tStav::Mimo || !lhutaOd) lhutaOd = ted;
      if (stav == tStav::Prace && !zruseno) {
        zruseno = true;
        fDatabaze.Preruseni();
      }
      if (stav != tStav::Mimo && ted - *lhutaOd >= fLhuta) {
        zavreno = true;
        fDatabaze.PreruseniTvrde();
      }
    } else if (stav != tStav::Mimo &&
               ted - tHodiny::time_point(tHodiny::duration(fPosledni.load())) >= fLimit) {
      zavreno = true;
      fVyprselo = true;
      fDatabaze.PreruseniTvrde();
    }
  }
}

}  // namespace vendrel
