// Splitting an isql script into statements, for running the sample schema and test fixtures
// through the access layer. Understands what isql scripts of this project use: statements
// ending with the current terminator, "SET TERM <new> <old>", quoted strings, /* */ and --
// comments. COMMIT and other SET commands are dropped: the runner commits every statement.
//
// Thread-safety: pure function.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vendrel::test {

// The statements of aSkript in order, without terminators; throws tChyba for a string or
// comment that is not closed.
std::vector<std::string> RozdelSkript(std::string_view aSkript);

}  // namespace vendrel::test
