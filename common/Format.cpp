/*
 * Fills a template in one left-to-right pass. Plain text is copied, and each recognised
 * placeholder is replaced with the Text of its argument. The arguments are copied into a vector so
 * they can be indexed.
 */
#include "common/Format.h"

#include <cctype>
#include <vector>

namespace vendrel {

std::string tFormatArg::Text() const {
  if (const auto* s = std::get_if<std::string>(&fV)) return *s;
  return std::to_string(std::get<std::int64_t>(fV));
}

std::string Format(std::string_view aSablona, std::initializer_list<tFormatArg> aArgs) {
  const std::vector<tFormatArg> args(aArgs);
  std::string out;
  out.reserve(aSablona.size() + 32);
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < aSablona.size()) {
    const char c = aSablona[i];
    // A '%' that is the last character is copied as it stands.
    if (c != '%' || i + 1 >= aSablona.size()) {
      out += c;
      ++i;
      continue;
    }
    if (aSablona[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // Optional "index:" before the type letter.
    std::size_t j = i + 1;
    std::size_t index = next;
    bool explicitIndex = false;
    if (std::isdigit(static_cast<unsigned char>(aSablona[j]))) {
      std::size_t k = j;
      std::size_t n = 0;
      while (k < aSablona.size() && std::isdigit(static_cast<unsigned char>(aSablona[k]))) {
        n = n * 10 + static_cast<std::size_t>(aSablona[k] - '0');
        ++k;
      }
      // Digits not followed by ':' are no index. Then j still points at a digit, so "%5d" is
      // copied unchanged.
      if (k < aSablona.size() && aSablona[k] == ':') {
        index = n;
        explicitIndex = true;
        j = k + 1;
      }
    }
    if (j < aSablona.size() && (aSablona[j] == 's' || aSablona[j] == 'd') && index < args.size()) {
      out += args[index].Text();
      // An explicit index also moves the sequence: "%1:s %s" takes argument 1, then argument 2.
      next = index + 1;
      i = j + 1;
      (void)explicitIndex;
      continue;
    }
    // An unknown letter or a missing argument keeps the '%'; the following characters are copied
    // by the next rounds.
    out += c;
    ++i;
  }
  return out;
}

}  // namespace vendrel
