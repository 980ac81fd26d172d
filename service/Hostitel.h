// The executable's entry logic: command-line switches and running the worker in the
// foreground until SIGTERM or SIGINT. A switch is an argument that starts with "/" or "-",
// its name compared without regard to letter case.
//
//   /SCRAMBLE seed [password]   prints the Config.ini Password value for that PasswordNr seed
//                               (the password is read from standard input when not given)
//   no switch                   runs the worker in the foreground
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

// The /SCRAMBLE switch; aArgumenty are the arguments after it. Prints the scrambled password
// on standard output, or an error on standard error; returns the exit status.
int VypisZamichaneHeslo(const std::vector<std::string>& aArgumenty);

// Blocks SIGTERM and SIGINT for every thread, starts the worker and waits for one of them
// on this thread; then ends the worker and returns 0.
int BehVPopredi();

}  // namespace vendrel
