/*
 * Writes and reads the Login and Password members of the CreditCheck header element.
 */
#include "creditcheck/CreditCheckHeader.h"

#include "creditcheck/SoapPozadavek.h"
#include "creditcheck/Xml.h"

namespace vendrel {

// Only members marked as specified are written, each in the namespace the header was made with.
void tCreditCheckHeaderZaklad::ZapisObsah(std::string& aXml) const {
  // No ancestor declares a default namespace, so each member declares N itself.
  if (FLogin_Specified) PripojXmlPrvek(aXml, "Login", fNamespace, FLogin);
  if (FPassword_Specified) PripojXmlPrvek(aXml, "Password", fNamespace, FPassword);
}

// Non-element nodes and other element names are skipped. Names are compared exactly, and a
// repeated Login or Password overwrites the earlier value.
void tCreditCheckHeaderZaklad::NactiObsah(const xmlNode* aPrvek) {
  for (const xmlNode* n = aPrvek->children; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string jmeno = XmlLocalName(n);
    if (jmeno != "Login" && jmeno != "Password") continue;
    std::string text;
    // The returned copy belongs to the caller and is freed with xmlFree; a null result leaves the
    // text empty.
    if (xmlChar* t = xmlNodeGetContent(n)) {
      text = reinterpret_cast<const char*>(t);
      xmlFree(t);
    }
    if (jmeno == "Login") {
      SetLogin(std::move(text));
    } else {
      SetPassword(std::move(text));
    }
  }
}

}  // namespace vendrel
