// The run lock for the operator's queries (/STATUS, /CHECK). An embedded Firebird database is
// a file that the service's run needs for itself: a query attached to it meanwhile would make a
// scheduled run fail for the whole night. So the queries read the database only while they hold
// the run lock, as a run does; when the service is importing they say so and wait a little.
// Not thread-safe; call from the main thread of a command.
#pragma once

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "service/ZamekBehu.h"

namespace vendrel {

// How long a query waits for a run in progress before it gives up.
inline constexpr std::chrono::seconds kMaxCekaniDotazuNaBeh{10};

// Takes the run lock of aKonfiguracniSoubor, waiting at most aLimit; when another process holds
// it, first writes on aZpravy that the service is running an import. Throws tChyba when the lock
// cannot be used or is still held after aLimit (the message names the holder).
std::unique_ptr<tZamekBehu> ZamkniProDotaz(
    const std::string& aKonfiguracniSoubor, std::ostream& aZpravy,
    std::chrono::milliseconds aLimit = kMaxCekaniDotazuNaBeh);

}  // namespace vendrel
