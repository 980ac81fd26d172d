// Message templates with positional placeholders, as the service's messages use them:
// "%s" and "%d" take the next argument, "%0:s" and "%1:d" take argument 0 and 1 by
// position, "%%" is a percent sign. A placeholder without a matching argument is kept
// as it stands. Thread-safe (pure function).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace vendrel {

class tFormatArg {
 public:
  tFormatArg(std::string_view s) : fV(std::string(s)) {}
  tFormatArg(const std::string& s) : fV(s) {}
  tFormatArg(const char* s) : fV(std::string(s)) {}
  tFormatArg(int i) : fV(static_cast<std::int64_t>(i)) {}
  tFormatArg(long i) : fV(static_cast<std::int64_t>(i)) {}
  tFormatArg(long long i) : fV(static_cast<std::int64_t>(i)) {}
  tFormatArg(unsigned i) : fV(static_cast<std::int64_t>(i)) {}
  tFormatArg(unsigned long i) : fV(static_cast<std::int64_t>(i)) {}
  tFormatArg(unsigned long long i) : fV(static_cast<std::int64_t>(i)) {}
  tFormatArg(short i) : fV(static_cast<std::int64_t>(i)) {}

  std::string Text() const;

 private:
  std::variant<std::string, std::int64_t> fV;
};

std::string Format(std::string_view aSablona, std::initializer_list<tFormatArg> aArgs);

}  // namespace vendrel
