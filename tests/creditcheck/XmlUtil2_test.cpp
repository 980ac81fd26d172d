#include "creditcheck/XmlUtil2.h"

#include <gtest/gtest.h>

#include <string>

#include "creditcheck/Xml.h"

namespace vendrel {
namespace {

tXmlDoc Parsuj(const std::string& aXml) {
  XmlInicializuj();
  tXmlDoc doc(
      xmlReadMemory(aXml.data(), static_cast<int>(aXml.size()), nullptr, nullptr, XML_PARSE_NONET));
  EXPECT_TRUE(doc);
  return doc;
}

// The value of attribute "id" of a found node, "-" when nothing was found.
std::string Id(xmlNode* aUzel) {
  if (aUzel == nullptr) return "-";
  xmlChar* id = xmlGetProp(aUzel, reinterpret_cast<const xmlChar*>("id"));
  std::string s = id != nullptr ? reinterpret_cast<const char*>(id) : "";
  xmlFree(id);
  return s;
}

TEST(XmlUtil2, FindsChildrenByLocalNameAndPath) {
  const tXmlDoc doc = Parsuj(
      "<root xmlns:p='urn:p'>text<!--DATA--><other id='o'><DATA id='deep'/></other>"
      "<p:data id='1'><Item id='i1'><x id='x'/></Item><item id='i2'><x id='x2'/><y "
      "id='y'/></item></p:data>"
      "<DATA id='2'/></root>");
  xmlNode* koren = xmlDocGetRootElement(doc.get());
  const struct {
    const char* cesta;
    const char* id;
  } pripady[] = {
      {"DATA", "1"},  // first match, any letter case, prefix not part of the name
      {"data", "1"},           {"Other", "o"},
      {"DATA\\ITEM", "i1"},    {"DATA\\item\\X", "x"},
      {"DATA\\item\\y", "-"},  // the first "item" is taken, the second never looked at
      {"other\\DATA", "deep"}, {"DATA\\missing", "-"},
      {"missing\\item", "-"},  {"DAT", "-"},
      {"p:data", "-"},  // matched by local name only
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(Id(NajdiPodrizenyUzel(koren, p.cesta)), p.id) << p.cesta;
  }
  EXPECT_EQ(NajdiPodrizenyUzel(nullptr, "DATA"), nullptr);
}

TEST(XmlUtil2, TrailingSeparatorNamesNoFurtherLevel) {
  const tXmlDoc doc = Parsuj("<R><A id='a'>text<B id='b'/></A></R>");
  xmlNode* koren = xmlDocGetRootElement(doc.get());
  EXPECT_EQ(Id(NajdiPodrizenyUzel(koren, "A\\")), "a");
  EXPECT_EQ(Id(NajdiPodrizenyUzel(koren, "A\\B\\")), "b");
  // An empty name in the middle still names a level, which only nameless nodes would match.
  EXPECT_EQ(Id(NajdiPodrizenyUzel(koren, "A\\\\B")), "-");
}

}  // namespace
}  // namespace vendrel
