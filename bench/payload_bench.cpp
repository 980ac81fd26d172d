// Unpacking and parsing of a full active-subject list as the service receives it: 1,000,000
// lines (record number, 8-digit ICO, rating 0..4), zlib-compressed, Base64 with CR LF every 76
// characters, in the CREDITCHECK/DATA wrapper. Prints throughput beside plain baselines measured
// in the same run, the ratios, and the peak memory of each stage against the text size.
// Usage: payload_bench [lines] [repetitions]
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "creditcheck/Base64.h"
#include "creditcheck/CreditCheckPolozky.h"
#include "creditcheck/Inflate.h"
#include "creditcheck/Nastaveni.h"
#include "creditcheck/RozbalKomprimovanaData.h"

namespace {

using namespace vendrel;

std::string Seznam(std::size_t aRadku) {
  std::mt19937_64 nahoda(20240501);
  std::string text;
  text.reserve(aRadku * 24);
  std::uint64_t id = 1'000'000;
  char radek[64];
  for (std::size_t i = 0; i < aRadku; ++i) {
    id += 1 + nahoda() % 4;
    const unsigned ico = static_cast<unsigned>(nahoda() % 100'000'000);
    const unsigned semafor = static_cast<unsigned>(nahoda() % 5);
    const int n = std::snprintf(radek, sizeof radek, "%llu;%08u;%u\r\n",
                                static_cast<unsigned long long>(id), ico, semafor);
    text.append(radek, static_cast<std::size_t>(n));
  }
  return text;
}

std::string Zlib(std::string_view aText) {
  uLongf delka = compressBound(aText.size());
  std::string out(delka, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &delka,
                reinterpret_cast<const Bytef*>(aText.data()), aText.size(),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("compress2");
  }
  out.resize(delka);
  return out;
}

// CPU time of this thread (user and system, page faults included), in seconds: on a shared
// machine it varies far less than wall time.
double CasVlakna() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Best of aOpakovani runs, in seconds.
double Nejlepsi(int aOpakovani, const std::function<void()>& aPrace) {
  double nejlepsi = 1e30;
  for (int i = 0; i < aOpakovani; ++i) {
    const double t0 = CasVlakna();
    aPrace();
    nejlepsi = std::min(nejlepsi, CasVlakna() - t0);
  }
  return nejlepsi;
}

// Resident-set peak of one stage: the high-water mark is reset (Linux clear_refs "5") after the
// freed heap has been handed back, so the figure is what the stage itself added. -1 when the
// kernel does not allow the reset.
long StavKb(const char* aPole) {
  std::ifstream status("/proc/self/status");
  std::string slovo;
  while (status >> slovo) {
    if (slovo == aPole) {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return -1;
}

double PickMiB(const std::function<void()>& aPrace) {
  malloc_trim(0);
  const long pred = StavKb("VmRSS:");
  std::ofstream clear("/proc/self/clear_refs");
  if (!(clear << "5" << std::flush)) return -1;
  aPrace();
  const long spicka = StavKb("VmHWM:");
  return spicka < 0 ? -1 : (spicka - pred) / 1024.0;
}

// Plain single-pass inflate into a new buffer of the known size (the ideal case).
void ProsteInflate(std::string_view aZlib, std::size_t aVelikost) {
  std::unique_ptr<char[]> cil(new char[aVelikost]);
  tZlibInflate inflator;
  z_stream& s = inflator.Stream();
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aZlib.data()));
  s.avail_in = static_cast<uInt>(aZlib.size());
  s.next_out = reinterpret_cast<Bytef*>(cil.get());
  s.avail_out = static_cast<uInt>(aVelikost);
  if (inflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("inflate");
}

// The other way to write nothing on failure: inflate once to learn the size, then again into
// the destination sized once, copying through a 1 MiB buffer.
void DvaPruchody(std::string_view aZlib, tPametovyProud& aCil) {
  std::unique_ptr<char[]> kus(new char[1 << 20]);
  auto pruchod = [&](tPametovyProud* aZapis) {
    tZlibInflate inflator;
    z_stream& s = inflator.Stream();
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aZlib.data()));
    s.avail_in = static_cast<uInt>(aZlib.size());
    std::size_t celkem = 0;
    for (int kod = Z_OK; kod != Z_STREAM_END;) {
      s.next_out = reinterpret_cast<Bytef*>(kus.get());
      s.avail_out = 1 << 20;
      kod = inflate(&s, Z_NO_FLUSH);
      if (kod != Z_OK && kod != Z_STREAM_END) throw std::runtime_error("inflate");
      const std::size_t n = (1 << 20) - s.avail_out;
      celkem += n;
      if (aZapis != nullptr) aZapis->Write(std::string_view(kus.get(), n));
    }
    return celkem;
  };
  aCil.Reserve(pruchod(nullptr));
  pruchod(&aCil);
}

// libxml2 alone: the wrapper read by the push parser in 256 KiB pieces, the text discarded.
void JenXml(std::string_view aXml) {
  xmlParserCtxt* ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr);
  if (ctxt == nullptr) throw std::runtime_error("xmlCreatePushParserCtxt");
  xmlCtxtUseOptions(ctxt, XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
  ctxt->sax->characters = [](void*, const xmlChar*, int) {};
  ctxt->sax->ignorableWhitespace = ctxt->sax->characters;
  for (std::size_t i = 0; i < aXml.size(); i += 256 * 1024) {
    const std::size_t n = std::min<std::size_t>(256 * 1024, aXml.size() - i);
    xmlParseChunk(ctxt, aXml.data() + i, static_cast<int>(n), i + n == aXml.size());
  }
  const bool dobre = ctxt->wellFormed;
  xmlFreeDoc(ctxt->myDoc);
  xmlFreeParserCtxt(ctxt);
  if (!dobre) throw std::runtime_error("wrapper not well-formed");
}

// Plain line split: the text cut into views at CR LF, LF or CR, as a list of lines.
std::size_t RozdelRadky(std::string_view aText, std::vector<std::string_view>& aRadky) {
  aRadky.clear();
  const char* p = aText.data();
  const char* const konec = p + aText.size();
  while (p < konec) {
    const char* z = p;
    while (z < konec && *z != '\n' && *z != '\r') ++z;
    aRadky.emplace_back(p, static_cast<std::size_t>(z - p));
    if (z < konec && *z++ == '\r' && z < konec && *z == '\n') ++z;
    p = z;
  }
  return aRadky.size();
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t radku = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1'000'000;
  const int opakovani = argc > 2 ? std::atoi(argv[2]) : 5;

  const std::string text = Seznam(radku);
  const std::string zlib = Zlib(text);
  const std::string base64 = KodujBase64(zlib, 76);
  const std::string zdroj = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<CREDITCHECK><DATA>" +
                            base64 + "</DATA></CREDITCHECK>";
  const double textMiB = text.size() / 1048576.0;
  std::printf("list: %zu lines, text %.1f MiB, zlib %.1f MiB, wrapped %.1f MiB\n", radku, textMiB,
              zlib.size() / 1048576.0, zdroj.size() / 1048576.0);

  // ---- unpack ----
  const double tRozbal = Nejlepsi(opakovani, [&] {
    tPametovyProud cil;
    RozbalKomprimovanaData(zdroj, cil, tCreditCheckNastaveni{}.MaxRozbalenoB);
    if (cil.Data() != text) throw std::runtime_error("unpacked text differs");
  });
  const double tInflate = Nejlepsi(opakovani, [&] { ProsteInflate(zlib, text.size()); });
  const double tBase64 = Nejlepsi(opakovani, [&] {
    if (DekodujBase64(base64).size() != zlib.size()) throw std::runtime_error("base64");
  });
  const double tDvaPruchody = Nejlepsi(opakovani, [&] {
    tPametovyProud cil;
    DvaPruchody(zlib, cil);
  });
  const double tJedenPruchod = Nejlepsi(opakovani, [&] {
    tPametovyProud cil;
    RozbalZlib(zlib, ~std::uint64_t{0}, cil);
  });
  const double tXml = Nejlepsi(opakovani, [&] { JenXml(zdroj); });
  // The same DATA as one CDATA section (libxml2's push parser holds a section until its end).
  const std::string zdrojCdata =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<CREDITCHECK><DATA><![CDATA[" + base64 +
      "]]></DATA></CREDITCHECK>";
  const double tRozbalCdata = Nejlepsi(opakovani, [&] {
    tPametovyProud cil;
    RozbalKomprimovanaData(zdrojCdata, cil, tCreditCheckNastaveni{}.MaxRozbalenoB);
    if (cil.Data() != text) throw std::runtime_error("unpacked text differs (CDATA)");
  });
  std::printf("\nunpack (XML + Base64 + inflate):  %8.1f ms  %7.1f MB/s of text\n", tRozbal * 1e3,
              text.size() / tRozbal / 1e6);
  std::printf("  plain inflate, one pass:        %8.1f ms\n", tInflate * 1e3);
  std::printf("  plain Base64 decode:            %8.1f ms\n", tBase64 * 1e3);
  std::printf("  ratio unpack / (inflate + Base64): %.2f   (goal <= 1.20)\n",
              tRozbal / (tInflate + tBase64));
  std::printf(
      "  for comparison, libxml2 reading all of the wrapper (the unpack leaves it the markup): "
      "%.1f ms\n",
      tXml * 1e3);
  std::printf("  the DATA as CDATA:              %8.1f ms  (%.2fx the text wrapper)\n",
              tRozbalCdata * 1e3, tRozbalCdata / tRozbal);
  std::printf("  all-or-nothing inflate, one pass (block handed over):%6.1f ms\n",
              tJedenPruchod * 1e3);
  std::printf("  all-or-nothing inflate, two passes (size, then copy):%6.1f ms  (%.2fx)\n",
              tDvaPruchody * 1e3, tDvaPruchody / tJedenPruchod);

  // ---- parse ----
  // Each pair is timed twice: into storage kept from the previous round (the parsing work
  // alone) and into new storage, as the service makes a new list for every download (page
  // faults and the allocator included).
  tPametovyProud proud;
  proud.Write(text);
  tCreditCheckDataPolozky seznam;
  auto nacti = [&](tCreditCheckDataPolozky& aSeznam) {
    proud.SetPosition(0);
    aSeznam.Nacti(&proud);
    if (aSeznam.Count() != radku) throw std::runtime_error("item count");
  };
  const double tNacti = Nejlepsi(opakovani, [&] { nacti(seznam); });
  const double tNactiNovy = Nejlepsi(opakovani, [&] {
    tCreditCheckDataPolozky novy;
    nacti(novy);
  });
  std::vector<std::string_view> radky;
  radky.reserve(radku + 1);
  const double tRozdel = Nejlepsi(opakovani, [&] {
    if (RozdelRadky(text, radky) != radku) throw std::runtime_error("line count");
  });
  const double tRozdelNovy = Nejlepsi(opakovani, [&] {
    std::vector<std::string_view> nove;
    nove.reserve(radku + 1);
    RozdelRadky(text, nove);
  });
  std::printf("\nparse (tCreditCheckDataPolozky::Nacti): %7.1f ms  %7.1f MB/s  %6.2f M items/s\n",
              tNacti * 1e3, text.size() / tNacti / 1e6, radku / tNacti / 1e6);
  std::printf("  plain line split into views:         %7.1f ms  %7.1f MB/s\n", tRozdel * 1e3,
              text.size() / tRozdel / 1e6);
  std::printf("  parse speed / split speed: %.0f %%   (goal >= 50 %%)\n", 100.0 * tRozdel / tNacti);
  std::printf(
      "  into new storage: parse %.1f ms, split %.1f ms, parse speed / split speed %.0f %%\n",
      tNactiNovy * 1e3, tRozdelNovy * 1e3, 100.0 * tRozdelNovy / tNactiNovy);
  seznam.Clear();
  radky = {};

  // ---- memory: what each stage adds while it runs (the received string already exists) ----
  std::unique_ptr<tPametovyProud> cil;
  const double mRozbal = PickMiB([&] {
    cil = std::make_unique<tPametovyProud>();
    RozbalKomprimovanaData(zdroj, *cil, tCreditCheckNastaveni{}.MaxRozbalenoB);
  });
  auto seznam2 = std::make_unique<tCreditCheckDataPolozky>();
  const double mNacti = PickMiB([&] {
    cil->SetPosition(0);
    seznam2->Nacti(cil.get());
  });
  seznam2.reset();
  cil.reset();
  const double mCelkem = PickMiB([&] {
    tPametovyProud c;
    RozbalKomprimovanaData(zdroj, c, tCreditCheckNastaveni{}.MaxRozbalenoB);
    c.SetPosition(0);
    tCreditCheckDataPolozky s;
    s.Nacti(&c);
  });
  if (mRozbal < 0) {
    std::printf("\npeak memory: not measurable here (/proc/self/clear_refs refused)\n");
  } else {
    std::printf("\npeak memory added, against the text (%.1f MiB):\n", textMiB);
    std::printf("  unpack:            %7.1f MiB  %.2fx\n", mRozbal, mRozbal / textMiB);
    std::printf("  parse (text held): %7.1f MiB  %.2fx (plus the text: %.2fx)\n", mNacti,
                mNacti / textMiB, mNacti / textMiB + 1);
    std::printf("  unpack + parse:    %7.1f MiB  %.2fx   (goal <= 4x)\n", mCelkem,
                mCelkem / textMiB);
  }
  return 0;
}
