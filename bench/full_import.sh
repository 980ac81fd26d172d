#!/bin/bash
# A full import by the service process (/RUN) against creditcheck-sim, into a fresh sample
# database, embedded and over TCP, row by row (StagingBatch=1) and batched. Prints per run the
# wall time of the whole run and of its phases (summed over the four lists), staging rows/s,
# and the peak resident memory against the unpacked lists; per target, beside it, the engine's
# own insert rate (an EXECUTE BLOCK loop inserting the same number of rows inside the server)
# and a plain Perl DBI + DBD::Firebird script (prepared insert executed per row), with ratios.
#
# Phase times come from the moment each protocol line reaches /RUN's standard output (flushed
# per line), read in microseconds here; the protocol's own stamps are whole seconds.
#
# Usage: bench/full_import.sh [CZ_ACTIVE CZ_DEFUNCT SK_ACTIVE SK_DEFUNCT [BATCH]]
#        (defaults 1000000 100000 300000 30000 256; not part of the test command)
# Needs the Firebird server on localhost:3050 (scripts/firebird-server.sh start) and root for
# the embedded engine. VENDREL_BUILD_DIR names the build tree (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."
cza=${1:-1000000} czd=${2:-100000} ska=${3:-300000} skd=${4:-30000} batch=${5:-256}
build=${VENDREL_BUILD_DIR:-build/release}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target vendrel-creditcheck-import creditcheck-sim >/dev/null
pw=$(scripts/firebird-server.sh password)

work=$(mktemp -d /var/tmp/vendrel-full.XXXXXX)
chmod 777 "$work"  # the server (user firebird) creates its database files here
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill -TERM "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "lists: CZ $cza active, $czd defunct; SK $ska active, $skd defunct; batch $batch; build $build"
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/tools/creditcheck-sim" --cert-dir "$work/certs" --ready-file "$work/port" \
  --cz-active "$cza" --cz-defunct "$czd" --sk-active "$ska" --sk-defunct "$skd" >/dev/null &
sim_pid=$!
for _ in $(seq 600); do [ -f "$work/port" ] && break; sleep 0.5; done
port=$(cat "$work/port")

# A fresh sample database; prints its connection string for Perl (host part or none).
novadb() {  # target file
  if [ "$1" = tcp ]; then
    echo "CREATE DATABASE 'localhost:$2' USER 'SYSDBA' PASSWORD '$pw' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250;" | isql-fb -q
    isql-fb -q -user SYSDBA -password "$pw" -i db/sample/erp-schema.sql "localhost:$2"
  else
    echo "CREATE DATABASE '$2' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250;" | isql-fb -q
    isql-fb -q -i db/sample/erp-schema.sql "$2"
  fi
}

# One /RUN; prints its figures and leaves the staged row count in $work/rows.
beh() {  # target batch
  local dir=$work/$1-$2 server=""
  mkdir -p "$dir"
  chmod 777 "$dir"
  [ "$1" = tcp ] && server="localhost:"
  novadb "$1" "$dir/erp.fdb"
  cp "$build/service/vendrel-creditcheck-import" "$dir/"
  cat >"$dir/Config.ini" <<EOF
[Main]
Server=$server
Database=$dir/erp.fdb
LoginName=SYSDBA
PasswordNr=4711
Password=$("$dir/vendrel-creditcheck-import" /SCRAMBLE 4711 "$pw")
Log=$dir/protokol.log
[Import]
Time=23:00
StagingBatch=$2
[CreditCheck]
UrlCZ=https://127.0.0.1:$port/cz/CreditCheckAktualizace.asmx
UrlSK=https://127.0.0.1:$port/sk/CreditCheckAktualizace.asmx
CaFile=$work/certs/cert.pem
TimeoutMs=600000
EOF
  /usr/bin/time -v -o "$dir/time.txt" "$dir/vendrel-creditcheck-import" /RUN |
    perl -MTime::HiRes=time -ne '$|=1; printf "%.6f %s", time, $_' >"$dir/out.txt"
  perl -e '
    my ($out, $tim, $cil, $davka, $rowsfile) = @ARGV;
    my (%f, $t0, $tz, $u, $zac);
    open my $fh, "<", $out or die;
    while (<$fh>) {
      my ($t, $x) = /^(\S+) \S+ \S+ (.*?)\r?$/ or next;
      $t0 //= $t; $tz = $t;
      if ($x =~ /Stahování dat/) { $zac = $t }
      elsif ($x =~ /^- staženo/) { $f{download} += $t - $zac; $zac = $t }
      elsif ($x =~ /^- rozbaleno, délka (\d+) B/) {
        $f{unpack} += $t - $zac; $zac = $t; $f{bytes} += $1; $f{maxbytes} = $1 if $1 > ($f{maxbytes} // 0) }
      elsif ($x =~ /^- položky načteny/) { $f{parse} += $t - $zac }
      elsif ($x =~ /Zápis dat do dočasné/) { $zac = $t }
      elsif ($x =~ /^- zápis dokončen. Počet zapsaných položek: (\d+)/) { $f{staging} += $t - $zac; $f{rows} += $1 }
      elsif ($x =~ /Import dat z dočasné/) { $zac = $t }
      elsif ($x =~ /^- import dokončen/) { $f{procedure} += $t - $zac }
      elsif ($x =~ /Chyba/) { print "  ! $x\n" }
    }
    open my $th, "<", $tim or die; local $/; my $tt = <$th>;
    my ($rss) = $tt =~ /Maximum resident set size \(kbytes\): (\d+)/;
    my ($el) = $tt =~ /Elapsed \(wall clock\) time.*: (\S+)/;
    my @p = split /:/, $el; my $wall = 0; $wall = $wall * 60 + $_ for @p;
    printf "%-8s StagingBatch=%-4d process %.2f s (protocol %.2f s): download %.2f, unpack %.2f, parse %.2f, staging %.2f, procedure %.2f s\n",
      $cil, $davka, $wall, $tz - $t0, map { $f{$_} // 0 } qw(download unpack parse staging procedure);
    printf "%-8s StagingBatch=%-4d staging %d rows, %.0f rows/s; peak RSS %.1f MiB, unpacked lists %.1f MiB (largest %.1f MiB): RSS %.2f x all, %.2f x largest\n",
      $cil, $davka, $f{rows}, $f{rows} / ($f{staging} || 1), $rss / 1024, $f{bytes} / 1048576, $f{maxbytes} / 1048576,
      $rss * 1024 / $f{bytes}, $rss * 1024 / $f{maxbytes};
    open my $rh, ">", $rowsfile; print $rh "$f{rows} ", $f{rows} / ($f{staging} || 1), "\n";
  ' "$dir/out.txt" "$dir/time.txt" "$1" "$2" "$work/rows-$1-$2"
}

# The engine's own insert rate and the Perl script's, on the given database, for N rows.
srovnani() {  # target database rows
  perl -MDBI -MTime::HiRes=time -e '
    my ($cil, $db, $pw, $n) = @ARGV;
    my $dsn = "dbi:Firebird:db=$db;ib_charset=WIN1250" . ($cil eq "tcp" ? ";host=localhost" : "");
    my $dbh = DBI->connect($dsn, "SYSDBA", $pw, { AutoCommit => 0, RaiseError => 1, PrintError => 0 });
    my $t = time;
    $dbh->do("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < $n) DO BEGIN I = I + 1; " .
             "INSERT INTO CreditCheckDataTmp (Zeme, Kod, IdZaznamu, Ico, Semafor) " .
             "VALUES (999, :I, 5000000 + :I, LPAD(:I, 8, 0), MOD(:I, 5)); END END");
    my $engine = $n / (time - $t);
    $dbh->rollback;
    my $sth = $dbh->prepare("INSERT INTO CreditCheckDataTmp (Zeme, Kod, IdZaznamu, Ico, Semafor) VALUES (?, ?, ?, ?, ?)");
    $t = time;
    $sth->execute(999, $_, 5000000 + $_, sprintf("%08d", $_), $_ % 5) for 1 .. $n;
    my $perl = $n / (time - $t);
    $dbh->rollback;
    $dbh->disconnect;
    printf "%-8s engine (EXECUTE BLOCK loop) %.0f rows/s; Perl DBI prepared insert per row %.0f rows/s\n", $cil, $engine, $perl;
    open my $o, ">", "$db.rates"; print $o "$engine $perl\n";
  ' "$1" "$2" "$pw" "$3"
}

for cil in embedded tcp; do
  for b in 1 "$batch"; do beh "$cil" "$b"; done
  read -r rows _ <"$work/rows-$cil-1"
  srovnani "$cil" "$work/$cil-1/erp.fdb" "$rows"
  read -r engine perl <"$work/$cil-1/erp.fdb.rates"
  for b in 1 "$batch"; do
    read -r _ rate <"$work/rows-$cil-$b"
    perl -e 'printf "%-8s StagingBatch=%-4d staging %.0f rows/s = %.1f %% of the engine, %.1f %% of the Perl script\n", @ARGV[0,1,2], 100*$ARGV[2]/$ARGV[3], 100*$ARGV[2]/$ARGV[4]' \
      "$cil" "$b" "$rate" "$engine" "$perl"
  done
done
