// Reads a metrics file with Prometheus' own parser of the text format (the Python client
// library, Debian python3-prometheus-client). Test-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace vendrel {

// One line per sample, "name{label=value,...} value", sorted; the parser's error instead when it
// refuses the file (and a test failure). Every family must have HELP and be a gauge. The script
// is written into aAdresar.
inline std::string RozeberMetriky(const std::string& aSoubor, const std::string& aAdresar) {
  const std::string skript = aAdresar + "/rozbor.py";
  std::ofstream(skript) << "import sys\n"
                           "from prometheus_client.parser import text_string_to_metric_families\n"
                           "out = []\n"
                           "for f in text_string_to_metric_families(open(sys.argv[1]).read()):\n"
                           "    assert f.documentation and f.type == 'gauge', f.name\n"
                           "    for s in f.samples:\n"
                           "        l = ','.join('%s=%s' % kv for kv in sorted(s.labels.items()))\n"
                           "        out.append('%s{%s} %g' % (s.name, l, s.value))\n"
                           "print('\\n'.join(sorted(out)))\n";
  const std::string prikaz = "/usr/bin/python3 " + skript + " " + aSoubor + " 2>&1";
  FILE* p = ::popen(prikaz.c_str(), "r");
  std::string vystup;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) vystup.append(buf, n);
  EXPECT_EQ(::pclose(p), 0) << vystup;
  return vystup;
}

}  // namespace vendrel
