// Text that comes from outside (a server's fault text, a piece of its markup, a name it chose)
// made fit to be quoted in a message of the service: one line, valid UTF-8 and of bounded
// length, so that a hostile answer can neither forge lines of the protocol nor flood it.
// Thread-safe: pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vendrel {

// The most characters of outside text quoted in one message.
inline constexpr std::size_t kMaxZnakuCizihoTextu = 1000;
// Appended where outside text was cut.
inline constexpr std::string_view kZnackaZkraceni = " [zkráceno]";

// True for a character that must not stand in one line of the protocol: C0 controls (CR, LF,
// TAB, NUL, ESC ...), DEL, C1 controls, the Unicode line and paragraph separators and the
// bidirectional embedding, override and isolate marks (which can make a line read otherwise
// than it is written).
bool JeRidiciZnak(char32_t aZnak);

// True when the UTF-8 text holds a character for which JeRidiciZnak is true.
bool ObsahujeRidiciZnak(std::string_view aUtf8);

// aText with every such character replaced by a space and bytes that are not UTF-8 by U+FFFD,
// cut after aMaxZnaku characters, the cut marked with kZnackaZkraceni. Reads at most a few
// bytes per allowed character of aText, however long aText is.
std::string CiziText(std::string_view aText, std::size_t aMaxZnaku = kMaxZnakuCizihoTextu);

}  // namespace vendrel
