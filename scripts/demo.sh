#!/usr/bin/env bash
# The main job's demo. For now: builds the service, runs it in the foreground for a few seconds
# beside a sample Config.ini in a temporary directory, stops it with SIGTERM and shows the
# protocol file. The import-run work turns this into the full demo on the embedded database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target vendrel-creditcheck-import

demo=$(mktemp -d /tmp/vendrel-demo.XXXXXX)
trap 'rm -rf "$demo"' EXIT
# Config.ini is read from the executable's own directory.
cp build/release/service/vendrel-creditcheck-import "$demo"/
service="$demo/vendrel-creditcheck-import"
password=$("$service" /SCRAMBLE 4711 masterkey)
cat >"$demo/Config.ini" <<EOF
[Main]
Server=
Database=$demo/erp.fdb
LoginName=SYSDBA
PasswordNr=4711
Password=$password
Log=$demo/protokol.log

[Import]
Time=06:00 12:00-18:00@02:00 23:00
DataMinProdlevaMinut=600
ZanikMinProdlevaMinut=43200
EOF
echo "Config.ini:"
sed 's/^/  /' "$demo/Config.ini"

echo
echo "Starting the service in the foreground for 3 seconds..."
"$service" &
pid=$!
sleep 3
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
echo "Stopped with SIGTERM, exit status $status."

echo
echo "Protocol file $demo/protokol.log (Windows-1250 with CR LF, shown here in UTF-8):"
iconv -f WINDOWS-1250 -t UTF-8 "$demo/protokol.log" | tr -d '\r' | sed 's/^/  /'
exit "$status"
