// The content of the CreditCheck authentication header: optional Login and Password, each
// written only when set ("specified"), an empty text that was set included. Each service module
// (CreditCheckAktualizaceCZ, CreditCheckAktualizaceSK) derives its own CreditCheckHeader2 and
// CreditCheckHeader from this base, bound to its own namespace.
// Not thread-safe; owned by its creator.
#pragma once

#include <string>
#include <string_view>

#include "creditcheck/SoapHeader.h"

namespace vendrel {

class tCreditCheckHeaderZaklad : public tSoapHeader {
 public:
  tCreditCheckHeaderZaklad(const tCreditCheckHeaderZaklad&) = delete;
  tCreditCheckHeaderZaklad& operator=(const tCreditCheckHeaderZaklad&) = delete;

  const std::string& Login() const { return FLogin; }
  void SetLogin(std::string aLogin) {
    FLogin = std::move(aLogin);
    FLogin_Specified = true;
  }
  bool Login_Specified() const { return FLogin_Specified; }

  const std::string& Password() const { return FPassword; }
  void SetPassword(std::string aPassword) {
    FPassword = std::move(aPassword);
    FPassword_Specified = true;
  }
  bool Password_Specified() const { return FPassword_Specified; }

  std::string_view Namespace() const override { return fNamespace; }
  std::string_view ElementName() const override { return "CreditCheckHeader"; }
  void ZapisObsah(std::string& aXml) const override;
  void NactiObsah(const xmlNode* aPrvek) override;

 protected:
  explicit tCreditCheckHeaderZaklad(std::string_view aNamespace) : fNamespace(aNamespace) {}

 private:
  std::string_view fNamespace;  // static storage of the service definition
  std::string FLogin;
  bool FLogin_Specified = false;
  std::string FPassword;
  bool FPassword_Specified = false;
};

}  // namespace vendrel
