/*
 * Reads Config.ini into a tKonfiguraceSluzby. A missing path or a directory gives an empty result;
 * otherwise every key is read with its default. Numeric values are brought into range, and zero or
 * negative limits become their defaults rather than errors.
 */
#include "service/KonfiguraceSluzby.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "common/IniSoubor.h"
#include "db/IbReadConnectionConfig.h"

namespace vendrel {

std::optional<tKonfiguraceSluzby> NactiKonfiguraciSluzby(const std::string& aSoubor) {
  struct stat st;
  // Only a missing entry or a non-directory path component counts as no file; for other stat
  // failures the path still goes to the INI reader, which throws.
  if (::stat(aSoubor.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    // Other errors (no access, ...) are left to the reader, which reports them.
  } else if (S_ISDIR(st.st_mode)) {
    return std::nullopt;
  }
  const tIniSoubor ini(aSoubor);

  tKonfiguraceSluzby k;
  IbReadConnectionConfig(ini, "", k.DatabaseServer, k.DatabaseName, k.DatabaseUser,
                         k.DatabasePassword, k.DatabaseRole);
  k.Log = ini.ReadString("Main", "Log", "");
  k.Time = ini.ReadString("Import", "Time", "23:00");
  k.DataMinProdlevaMinut = ini.ReadInteger("Import", "DataMinProdlevaMinut", 600);
  k.ZanikMinProdlevaMinut = ini.ReadInteger("Import", "ZanikMinProdlevaMinut", 43200);
  // Zero or a negative batch becomes 1, one execute per row.
  k.StagingBatch = std::max(ini.ReadInteger("Import", "StagingBatch", kVychoziStagingBatch), 1);
  // Out of range the nearer bound: a typo makes the checks stricter or switches them off
  // only when it says 100 or more.
  k.MaxFailedRowsPercent = std::clamp(ini.ReadInteger("Import", "MaxFailedRowsPercent", 1), 0, 100);
  // For example, -5 becomes 0 and 250 becomes 100.
  k.MaxShrinkPercent = std::clamp(ini.ReadInteger("Import", "MaxShrinkPercent", 10), 0, 100);
  const std::int32_t limitDb = ini.ReadInteger("Import", "DatabaseCallLimit", 1800);
  // Zero or negative falls back to 1800 s, as TimeoutMs and DownloadTimeLimit do below.
  k.DatabaseCallLimitS = limitDb > 0 ? limitDb : 1800;

  tCreditCheckNastaveni& cc = k.CreditCheck;
  cc.UrlCZ = ini.ReadString("CreditCheck", "UrlCZ", "");
  cc.UrlSK = ini.ReadString("CreditCheck", "UrlSK", "");
  cc.CaFile = ini.ReadString("CreditCheck", "CaFile", "");
  cc.VerifyCertificate = ini.ReadInteger("CreditCheck", "VerifyCertificate", 1) != 0;
  const std::int32_t timeout = ini.ReadInteger("CreditCheck", "TimeoutMs", 60000);
  cc.TimeoutMs = timeout > 0 ? timeout : 60000;
  const std::int32_t limit = ini.ReadInteger("CreditCheck", "DownloadTimeLimit", 1800);
  cc.DownloadTimeLimitS = limit > 0 ? limit : 1800;
  const std::int32_t maxMB = ini.ReadInteger("CreditCheck", "MaxUnpackedMB", 1024);
  // The value is widened before the shift so large values do not overflow 32 bits: 1024 MB gives
  // 1073741824 bytes, and 4096 MB gives 4294967296.
  cc.MaxRozbalenoB = static_cast<std::uint64_t>(maxMB > 0 ? maxMB : 1024) << 20;
  k.MetricsFile = ini.ReadString("Monitor", "MetricsFile", "");
  return k;
}

}  // namespace vendrel
