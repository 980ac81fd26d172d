// tInstalaceSluzby: installs and removes the service as the systemd unit
// VendrelCreditCheckImpService.service.
//
// Installing writes the unit file into the unit directory (complete or not at all, never over
// an existing one), then lets systemd reload its units and enables the service for automatic
// start; when that fails the unit file is removed again. Removing disables the service, deletes
// the unit file and reloads; a unit that is not there is reported (unless silent) with status 0.
// Success is reported on aVystup (unless silent), failure on aChyby with the display name and the
// reason; the result is the exit status, 0 or 1.
//
// The unit directory and the systemctl program are a seam: the environment variables
// VENDREL_UNIT_DIR (default /etc/systemd/system) and VENDREL_SYSTEMCTL (default "systemctl",
// looked up in PATH) replace them.
//
// Thread-safety: the object is immutable; it runs child processes, so use it while the process
// has no other threads.
#pragma once

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

namespace vendrel {

// The unit file for an executable at aSpustitelnySoubor. Throws as CestaProExecStart.
std::string TextJednotky(std::string_view aSpustitelnySoubor);

// The executable's word of ExecStart: quoted when it contains a blank, "%" doubled. Throws
// tChyba for a path that systemd would not run: not absolute, not UTF-8, or containing control
// characters, quotes or a backslash.
std::string CestaProExecStart(std::string_view aCesta);

// Throws tChyba unless the executable aSpustitelnySoubor (an absolute path without symlinks) and
// every folder on its path belong to root or to this process's user and cannot be changed by
// others (no write access for others, nor for a group other than root's; a sticky folder such
// as /tmp is accepted). /INSTALL checks it before it writes a unit that runs the file as root.
void OverVlastnictviProJednotku(const std::string& aSpustitelnySoubor);

class tInstalaceSluzby {
 public:
  static constexpr const char* kVychoziAdresarJednotek = "/etc/systemd/system";
  static constexpr const char* kVychoziSystemctl = "systemctl";

  tInstalaceSluzby(std::string aAdresarJednotek, std::string aSystemctl);
  // The defaults, replaced by VENDREL_UNIT_DIR and VENDREL_SYSTEMCTL when set and not empty.
  static tInstalaceSluzby ZProstredi();

  const std::string& AdresarJednotek() const { return fAdresarJednotek; }
  std::string CestaJednotky() const;

  int Instaluj(const std::string& aSpustitelnySoubor, bool aSilent, std::ostream& aVystup,
               std::ostream& aChyby) const;
  int Odinstaluj(bool aSilent, std::ostream& aVystup, std::ostream& aChyby) const;

 private:
  // Checks the unit directory, runs aKrok and reports: the success message unless silent, a
  // failure of aKrok with aSablonaSelhani (display name, reason). The exit status.
  int Proved(const std::function<void()>& aKrok, const char* aSablonaSelhani,
             const char* aZpravaUspechu, bool aSilent, std::ostream& aVystup,
             std::ostream& aChyby) const;
  // Throws when the unit directory is no directory this process may write to: like failing to
  // open the service manager, this ends the installation without the failure template.
  void OverAdresarJednotek() const;
  void ZapisJednotku(const std::string& aText) const;
  // Makes the new unit known to systemd and enables it for automatic start.
  void ServiceAfterInstall() const;
  // Runs systemctl with aArgumenty; throws with its exit status and output when it fails.
  void Systemctl(std::initializer_list<std::string_view> aArgumenty) const;

  std::string fAdresarJednotek;
  std::string fSystemctl;
};

}  // namespace vendrel
