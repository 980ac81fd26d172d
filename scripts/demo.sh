#!/usr/bin/env bash
# The main job's demo on the embedded default: installs what is missing, builds the service and
# the substitute CreditCheck service, creates an embedded Firebird database with the sample ERP
# schema, starts creditcheck-sim with lists of realistic size, writes a Config.ini, performs one
# import run with /RUN, shows what the database holds, runs /RUN again to show that nothing is
# due, and removes everything it made.
#   usage: bash scripts/demo.sh   (as root, or as a user who may sudo)
# Environment: VENDREL_BUILD_DIR (default build/release) for a build tree of your own.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VENDREL_BUILD_DIR:-build/release}

step() { printf '\n=== %s ===\n' "$*"; }

step "dependencies and build ($build)"
scripts/install-deps.sh
# The same configuration as scripts/test.sh, so that both share the tree.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target vendrel-creditcheck-import creditcheck-sim

demo=$(mktemp -d /tmp/vendrel-demo.XXXXXX)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$demo"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

step "embedded database with the sample ERP schema"
db=$demo/erp.fdb
# Without a host name isql-fb opens the file with the embedded engine; no server is involved.
export ISC_USER=SYSDBA
echo "CREATE DATABASE '$db' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250;" | isql-fb -q
isql-fb -q -i db/sample/erp-schema.sql "$db"
echo "  $db"

step "creditcheck-sim: 200,000 CZ and 50,000 SK active subjects, 4,000 and 1,500 defunct"
"$build/tools/creditcheck-sim" --cert-dir "$demo/certs" --ready-file "$demo/port" \
  --cz-active 200000 --sk-active 50000 --cz-defunct 4000 --sk-defunct 1500 >"$demo/sim.out" &
sim_pid=$!
for _ in $(seq 1 300); do
  [ -s "$demo/port" ] && break
  kill -0 "$sim_pid" 2>/dev/null || {
    echo "creditcheck-sim ended before it was ready" >&2
    exit 1
  }
  sleep 0.1
done
[ -s "$demo/port" ] || {
  echo "creditcheck-sim did not get ready" >&2
  exit 1
}
port=$(cat "$demo/port")
sed 's/^/  /' "$demo/sim.out"

step "Config.ini beside the executable"
# The service reads Config.ini from the directory of its own executable.
cp "$build/service/host/vendrel-creditcheck-import" "$demo/"
service=$demo/vendrel-creditcheck-import
# The embedded engine run by root ignores the password; it shows how a password is stored.
password=$("$service" /SCRAMBLE 4711 masterkey)
cat >"$demo/Config.ini" <<EOF
[Main]
Server=
Database=$db
LoginName=SYSDBA
PasswordNr=4711
Password=$password
Log=$demo/protokol.log

[Import]
Time=23:00
DataMinProdlevaMinut=600
ZanikMinProdlevaMinut=43200

[CreditCheck]
UrlCZ=https://127.0.0.1:$port/cz/CreditCheckAktualizace.asmx
UrlSK=https://127.0.0.1:$port/sk/CreditCheckAktualizace.asmx
CaFile=$demo/certs/cert.pem
EOF
chmod 0600 "$demo/Config.ini" # it holds the database password
sed 's/^/  /' "$demo/Config.ini"

summary() {
  isql-fb -q "$db" <<'EOF'
SET LIST OFF;
SELECT z.IsoZkratka AS Zeme,
       (SELECT COUNT(*) FROM CreditCheckData d WHERE d.Zeme = z.Kod) AS Aktivni,
       (SELECT COUNT(*) FROM CreditCheckZanik k WHERE k.Zeme = z.Kod) AS Zanikle,
       i.StazeniDat, i.StazeniZaniklych
  FROM Zeme z LEFT JOIN CreditCheckInfo i ON i.Zeme = z.Kod
 WHERE z.IsoZkratka IN ('CZ', 'SK')
 ORDER BY z.Kod;
SELECT Semafor, COUNT(*) AS Subjektu FROM CreditCheckData GROUP BY Semafor ORDER BY Semafor;
EOF
}

step "first run: $service /RUN"
start=$(date +%s%N)
"$service" /RUN
ms=$((($(date +%s%N) - start) / 1000000))
printf '/RUN ended with status 0 after %d.%03d s\n' $((ms / 1000)) $((ms % 1000))

step "the ERP tables after the run (rows per country, download times, ratings)"
summary

step "second run: nothing is due yet"
"$service" /RUN

step "protocol file $demo/protokol.log (Windows-1250 with CR LF, shown in UTF-8)"
iconv -f WINDOWS-1250 -t UTF-8 "$demo/protokol.log" | tr -d '\r' | sed 's/^/  /'

step "done; removing $demo"
