#include "service/DavkovyZapis.h"

namespace vendrel {

std::string TextDavky(const char* aStaging, const std::vector<std::string>& aPole, int aRadku) {
  // Block parameters of row i are F<j>_<i>, field j; the function's parameters carry the names
  // of the staging statement's markers, so its text runs unchanged.
  std::string t = "EXECUTE BLOCK (ZE INTEGER=?,K0 INTEGER=?,Z0 INTEGER=?";
  std::string volani;
  for (int i = 0; i < aRadku; ++i) {
    volani += "P=P+1;Z=F(Z,ZE,K0+P";
    for (std::size_t j = 0; j < aPole.size(); ++j) {
      std::string jmeno = "F";
      jmeno.append(std::to_string(j)).append("_").append(std::to_string(i));
      t.append(",").append(jmeno).append(aPole[j].substr(aPole[j].find(' '))).append("=?");
      volani.append(",").append(jmeno);
    }
    volani.append(");IF(Z>0)THEN E=E+1;IF(Z>")
        .append(std::to_string(kMaxChybZaSebou))
        .append(")THEN BEGIN SUSPEND;EXIT;END\n");
  }
  t += ")\nRETURNS (P INTEGER,E INTEGER,Z INTEGER) AS\nDECLARE FUNCTION F(Z INTEGER,Zeme INTEGER,"
       "Kod INTEGER";
  for (const std::string& p : aPole) t.append(",").append(p);
  t += ") RETURNS INTEGER AS\nBEGIN\n";
  t += aStaging;
  t += ";\nRETURN 0;\nWHEN ANY DO RETURN Z+1;\nEND\nBEGIN\nP=0;E=0;Z=Z0;\n";
  t += volani;
  t += "SUSPEND;\nEND";
  return t;
}

}  // namespace vendrel
