// The executable's entry logic: the operator's switches and the service mode.
//
// A switch is an argument that starts with "/" or "-", its name compared without regard to
// letter case. The switches are listed in one table (Hostitel.cpp, kPrepinace); when several
// are given, the one listed first in the table acts (so INSTALL wins over UNINSTALL). SILENT
// only modifies INSTALL and UNINSTALL. A switch marked to take arguments receives all that
// follow it. An unknown switch or another argument prints the usage and gives exit status 2.
//
// Without a switch the program runs as the service (under systemd or in the foreground): the
// main thread receives the control signals and hands them to the control thread (SIGTERM and
// SIGINT stop, SIGUSR1 pauses, SIGUSR2 continues, SIGHUP reopens the protocol file and
// repeats the status report).
//
// Not thread-safe: called once from main.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

// Runs the program; the result is the process's exit status.
int SpustHostitele(int argc, char* argv[]);

// True when aArgument is the switch aJmeno ("/name" or "-name", any letter case).
bool JePrepinac(std::string_view aArgument, std::string_view aJmeno);

// What a switch's handler receives.
struct tPrikazovaRadka {
  bool Silent = false;
  // /RUN, /DRYRUN: /FORCE, the deletion guard stops no unit.
  bool Vynutit = false;
  // The arguments after a switch that takes arguments.
  std::vector<std::string> Argumenty;
  // /STATUS: /NAGIOS, /WARN=hours, /CRIT=hours.
  bool Nagios = false;
  double VarovaniHodin = 24;
  double KritickeHodin = 72;
};

// Exit status of the service when Config.ini exists but cannot be used (EX_CONFIG); the unit's
// RestartPreventExitStatus keeps systemd from restarting it in a loop.
inline constexpr int kStavChybnaKonfigurace = 78;

// The usage text.
std::string Napoveda();

// The /SCRAMBLE switch; aArgumenty are the arguments after it. Prints the scrambled password
// on standard output, or an error on standard error; returns the exit status.
int VypisZamichaneHeslo(const std::vector<std::string>& aArgumenty);

// Service mode: reads and checks Config.ini first, before the service reports itself ready;
// returns 0 once the service has stopped and the worker has ended, 1 when the service could not
// start or the control signals could not be received, kStavChybnaKonfigurace when Config.ini
// cannot be used (then READY=1 is never sent).
int BehSluzby();

}  // namespace vendrel
