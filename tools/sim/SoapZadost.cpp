/*
 * Parses a request body with libxml2 into a document tree, then walks only direct children. The
 * root must be a SOAP 1.1 Envelope, the first element in its Body names the operation, and an
 * optional Header may hold a CreditCheckHeader whose Login and Password are copied as text. The
 * parser context and the document are owned by unique_ptr with custom deleters, so each throw on
 * the way out frees both. Elements are matched by local name plus namespace URI, so the prefixes a
 * client picks do not matter.
 */
#include "tools/sim/SoapZadost.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

#include "common/Chyba.h"
#include "tools/sim/Sluzba.h"

namespace vendrel::sim {

namespace {

struct tUvolniKontext {
  void operator()(xmlParserCtxt* p) const { xmlFreeParserCtxt(p); }
};
struct tUvolniDokument {
  void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
};

// Maps a null pointer to an empty view, so an absent name or href compares as empty instead of
// being dereferenced.
std::string_view Text(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// An element with no namespace never matches, even when aNs is empty.
bool Je(const xmlNode* aUzel, std::string_view aJmeno, std::string_view aNs) {
  return aUzel->type == XML_ELEMENT_NODE && Text(aUzel->name) == aJmeno && aUzel->ns &&
         Text(aUzel->ns->href) == aNs;
}

// Skips text, comment and whitespace nodes that lie between elements.
const xmlNode* PrvniPotomek(const xmlNode* aRodic) {
  for (const xmlNode* n = aRodic->children; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) return n;
  }
  return nullptr;
}

// Searches direct children only and returns the first match, so a Body nested one level deeper is
// not found.
const xmlNode* Najdi(const xmlNode* aRodic, std::string_view aJmeno, std::string_view aNs) {
  for (const xmlNode* n = aRodic->children; n; n = n->next) {
    if (Je(n, aJmeno, aNs)) return n;
  }
  return nullptr;
}

// xmlNodeGetContent joins all descendant text into a new allocation, which is copied before it is
// freed.
std::string Obsah(const xmlNode* aUzel) {
  xmlChar* obsah = xmlNodeGetContent(aUzel);
  std::string s(Text(obsah));
  xmlFree(obsah);
  return s;
}

}  // namespace

tZadost RozeberZadost(std::string_view aTelo, std::string_view aNamespace) {
  std::unique_ptr<xmlParserCtxt, tUvolniKontext> kontext(xmlNewParserCtxt());
  if (!kontext) throw tChyba("out of memory");
  // XML_PARSE_NONET blocks network fetches of external resources. NOERROR and NOWARNING stop
  // libxml2 from printing, and the reason is read back from the context instead. The length is
  // cast to int because that is the API's size type.
  std::unique_ptr<xmlDoc, tUvolniDokument> dokument(
      xmlCtxtReadMemory(kontext.get(), aTelo.data(), static_cast<int>(aTelo.size()), nullptr,
                        nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!dokument) {
    const xmlError* chyba = xmlCtxtGetLastError(kontext.get());
    std::string duvod = chyba && chyba->message ? chyba->message : "not well-formed XML";
    while (!duvod.empty() && (duvod.back() == '\n' || duvod.back() == ' ')) duvod.pop_back();
    throw tChyba("Invalid SOAP request: " + duvod);
  }
  const xmlNode* obalka = xmlDocGetRootElement(dokument.get());
  if (!obalka || !Je(obalka, "Envelope", kSoap11Ns)) {
    throw tChyba("Invalid SOAP request: the document element is not a SOAP 1.1 Envelope");
  }
  const xmlNode* telo = Najdi(obalka, "Body", kSoap11Ns);
  if (!telo) throw tChyba("Invalid SOAP request: no Body");
  // Only the first element child counts, and later siblings are ignored.
  const xmlNode* operace = PrvniPotomek(telo);
  if (!operace) throw tChyba("Invalid SOAP request: the Body holds no operation");

  tZadost zadost;
  zadost.Operace = Text(operace->name);
  // The operation's namespace is recorded here but not checked.
  if (operace->ns) zadost.NsOperace = Text(operace->ns->href);
  if (const xmlNode* hlavicky = Najdi(obalka, "Header", kSoap11Ns)) {
    // The header is looked up in aNamespace, so a header in another namespace leaves MaHlavicku
    // false and both credentials absent.
    if (const xmlNode* h = Najdi(hlavicky, "CreditCheckHeader", aNamespace)) {
      zadost.MaHlavicku = true;
      if (const xmlNode* n = Najdi(h, "Login", aNamespace)) zadost.Login = Obsah(n);
      if (const xmlNode* n = Najdi(h, "Password", aNamespace)) zadost.Heslo = Obsah(n);
    }
  }
  return zadost;
}

}  // namespace vendrel::sim
