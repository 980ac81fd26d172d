#!/bin/bash
# A full import by the service process (/RUN) against creditcheck-sim, each run into a fresh
# sample database, embedded, over TCP to the local server, or over TCP through a relay on
# loopback that delays every byte by a fixed time each way (a LAN without netem). Prints per
# run the wall time of the whole run and of its phases (summed over the four lists), staging
# rows/s, peak and idle resident memory against the largest unpacked list; and per server
# (embedded, TCP), at the start and at the end of the same script, the engine's own insert
# rate: one EXECUTE BLOCK per list with a WHILE loop inserting as many rows as the list has,
# ICOs in random order as the lists have them, into the same staging table (same index), through
# Perl DBI. Ratios: staging / engine loop; whole run / (staged rows at the engine loop's rate +
# the procedures' time); whole run over the relay / the same batch over plain loopback.
#
# Phase times come from the moment each protocol line reaches /RUN's standard output (flushed
# per line), read in microseconds here; the protocol's own stamps are whole seconds. Idle memory
# is read when the first download starts (libraries loaded, database attached, no list yet).
#
# Usage: bench/full_import.sh [CZ_ACTIVE CZ_DEFUNCT SK_ACTIVE SK_DEFUNCT [RUNS...]]
#   sizes default to the full lists 1000000 100000 300000 30000; a RUN is TARGET:BATCH with
#   TARGET embedded, tcp or lanN (TCP through the relay delaying N µs each way) and BATCH the
#   StagingBatch; default runs: tcp:1 tcp:256 embedded:1 embedded:256.
#   VENDREL_KEEP=1 keeps the work directory. VENDREL_PERL=1 adds the plain Perl DBI script (prepared insert per row) beside the engine.
# Needs the Firebird server on localhost:3050 (scripts/firebird-server.sh start) and root for
# the embedded engine. VENDREL_BUILD_DIR names the build tree (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."
cza=${1:-1000000} czd=${2:-100000} ska=${3:-300000} skd=${4:-30000}
shift $(($# < 4 ? $# : 4))
runs=("$@")
[ ${#runs[@]} -gt 0 ] || runs=(tcp:1 tcp:256 embedded:1 embedded:256)
build=${VENDREL_BUILD_DIR:-build/release}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target vendrel-creditcheck-import creditcheck-sim zpozdovac >/dev/null
pw=$(scripts/firebird-server.sh password)

work=$(mktemp -d /var/tmp/vendrel-full.XXXXXX)
chmod 777 "$work"  # the server (user firebird) creates its database files here
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  if [ -n "${VENDREL_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

echo "lists: CZ $cza active, $czd defunct; SK $ska active, $skd defunct; runs ${runs[*]}; build $build"
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/tools/creditcheck-sim" --cert-dir "$work/certs" --ready-file "$work/port" \
  --cz-active "$cza" --cz-defunct "$czd" --sk-active "$ska" --sk-defunct "$skd" >/dev/null &
pids+=($!)
for _ in $(seq 600); do [ -f "$work/port" ] && break; sleep 0.5; done
port=$(cat "$work/port")

# The relay for a delay (µs each way), started once, its port in $work/relay-<µs>.
relay() {
  [ -f "$work/relay-$1" ] && return
  "$build/bench/zpozdovac" 0 localhost 3050 "$1" "$work/relay-$1" >/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -f "$work/relay-$1" ] && break; sleep 0.1; done
}

novadb() {  # embedded|tcp file
  if [ "$1" = embedded ]; then
    echo "CREATE DATABASE '$2' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250;" | isql-fb -q
    isql-fb -q -i db/sample/erp-schema.sql "$2"
  else
    echo "CREATE DATABASE 'localhost:$2' USER 'SYSDBA' PASSWORD '$pw' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250;" | isql-fb -q
    isql-fb -q -user SYSDBA -password "$pw" -i db/sample/erp-schema.sql "localhost:$2"
  fi
}

# The engine's own insert loop on a fresh database: per list one EXECUTE BLOCK inserting its
# number of rows (random 8-digit ICOs, a MINSTD sequence) into its staging table, each rolled
# back before the next; prints and stores rows/s over the four lists.
engine() {  # embedded|tcp label
  local db=$work/engine-$1-$2.fdb
  novadb "$1" "$db"
  perl -MDBI -MTime::HiRes=time -e '
    my ($cil, $db, $pw, $label, $perl, @n) = @ARGV;
    my $dsn = "dbi:Firebird:db=$db;ib_charset=WIN1250" . ($cil eq "tcp" ? ";host=localhost" : "");
    my $dbh = DBI->connect($dsn, "SYSDBA", $pw, { AutoCommit => 0, RaiseError => 1, PrintError => 0 });
    my @lists = ([203, $n[0], 1], [203, $n[1], 0], [703, $n[2], 1], [703, $n[3], 0]);
    my ($rows, $sec) = (0, 0);
    for my $l (@lists) {
      my ($zeme, $n, $data) = @$l;
      my $ins = $data
        ? "INSERT INTO CreditCheckDataTmp (Zeme, Kod, IdZaznamu, Ico, Semafor) VALUES ($zeme, :I, 1000000 + :I, LPAD(MOD(:X, 100000000), 8, 0), MOD(:X, 5))"
        : "INSERT INTO CreditCheckZanikTmp (Zeme, Kod, Ico) VALUES ($zeme, :I, LPAD(MOD(:X, 100000000), 8, 0))";
      my $t = time;
      $dbh->do("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE X BIGINT = " . (12345 + $zeme + $data) .
               "; BEGIN WHILE (I < $n) DO BEGIN I = I + 1; X = MOD(X * 48271, 2147483647); $ins; END END");
      $sec += time - $t; $rows += $n;
      $dbh->rollback;
    }
    my $rate = $rows / $sec;
    printf "%-9s engine loop (%s): %d rows in %.2f s, %.0f rows/s; load %s", $cil, $label, $rows, $sec, $rate, `cut -d" " -f1-3 /proc/loadavg`;
    if ($perl) {
      my $sth = $dbh->prepare("INSERT INTO CreditCheckDataTmp (Zeme, Kod, IdZaznamu, Ico, Semafor) VALUES (?, ?, ?, ?, ?)");
      my $t = time;
      $sth->execute(999, $_, 5000000 + $_, sprintf("%08d", $_), $_ % 5) for 1 .. $rows;
      printf "%-9s Perl DBI prepared insert per row: %.0f rows/s\n", $cil, $rows / (time - $t);
      $dbh->rollback;
    }
    $dbh->disconnect;
    open my $o, ">>", "$db.rate"; print $o "$rate\n";
  ' "$1" "$db" "$pw" "$2" "${VENDREL_PERL:-0}" "$cza" "$czd" "$ska" "$skd"
  cat "$db.rate" >>"$work/engine-$1"
}

# One /RUN; prints its figures and stores "target batch wall procedure rows rate" in $work/runs.
beh() {  # target batch
  local cil=$1 davka=$2 dir=$work/$1-$2 server="" druh=tcp
  mkdir -p "$dir"
  chmod 777 "$dir"
  case $cil in
    embedded) druh=embedded ;;
    tcp) server="localhost:" ;;
    lan*) server="localhost/$(cat "$work/relay-${cil#lan}"):" ;;
  esac
  novadb "$druh" "$dir/erp.fdb"
  cp "$build/service/host/vendrel-creditcheck-import" "$dir/"
  cat >"$dir/Config.ini" <<EOF2
[Main]
Server=$server
Database=$dir/erp.fdb
LoginName=SYSDBA
PasswordNr=4711
Password=$("$dir/vendrel-creditcheck-import" /SCRAMBLE 4711 "$pw")
Log=$dir/protokol.log
[Import]
Time=23:00
StagingBatch=$davka
[CreditCheck]
UrlCZ=https://127.0.0.1:$port/cz/CreditCheckAktualizace.asmx
UrlSK=https://127.0.0.1:$port/sk/CreditCheckAktualizace.asmx
CaFile=$work/certs/cert.pem
TimeoutMs=600000
EOF2
  local zatez
  zatez=$(cut -d' ' -f1-3 /proc/loadavg)
  /usr/bin/time -v -o "$dir/time.txt" bash -c 'echo $$ >"$1/pid"; exec "$1/vendrel-creditcheck-import" /RUN' _ "$dir" |
    perl -MTime::HiRes=time -ne '
      BEGIN { $|=1; open $o, ">", "'"$dir"'/out.txt" or die; select $o; $|=1 }
      if (!$pid) { open my $p, "<", "'"$dir"'/pid"; $pid = <$p>; chomp $pid }
      if (!$idle && /Stahování dat/) {
        open my $s, "<", "/proc/$pid/status"; while (my $l = <$s>) { $idle = $1 if $l =~ /^VmRSS:\s+(\d+)/ }
        open my $i, ">", "'"$dir"'/idle"; print $i "$idle\n";
      }
      if (open my $s, "<", "/proc/$pid/status") {
        # The high-water mark after each line: the first line after which it stops rising
        # tells in which step the peak was reached.
        my %m; while (my $l = <$s>) { $m{$1} = $2 if $l =~ /^(VmHWM|VmRSS):\s+(\d+)/ }
        open my $h, ">>", "'"$dir"'/hwm.txt"; print $h "$m{VmHWM} $m{VmRSS} $_";
      }
      printf "%.6f %s", time, $_'
  perl -e '
    my ($dir, $cil, $davka, $zatez) = @ARGV;
    my (%f, $t0, $tz, $zac);
    open my $fh, "<", "$dir/out.txt" or die;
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
    open my $th, "<", "$dir/time.txt" or die; my $tt = do { local $/; <$th> };
    my ($rss) = $tt =~ /Maximum resident set size \(kbytes\): (\d+)/;
    my ($el) = $tt =~ /Elapsed \(wall clock\) time.*: (\S+)/;
    my $wall = 0; $wall = $wall * 60 + $_ for split /:/, $el;
    open my $ih, "<", "$dir/idle"; my $idle = <$ih> // 0; chomp $idle;
    my $rate = $f{rows} / ($f{staging} || 1);
    printf "%-9s StagingBatch=%-5d process %.2f s: download %.2f, unpack %.2f, parse %.2f, staging %.2f, procedure %.2f s; load before %s\n",
      $cil, $davka, $wall, map({ $f{$_} // 0 } qw(download unpack parse staging procedure)), $zatez;
    printf "%-9s StagingBatch=%-5d staging %d rows, %.0f rows/s; RSS peak %.1f MiB, idle %.1f MiB, largest list %.1f MiB: (peak - idle) / largest %.2f\n",
      $cil, $davka, $f{rows}, $rate, $rss / 1024, $idle / 1024, $f{maxbytes} / 1048576,
      ($rss - $idle) * 1024 / ($f{maxbytes} || 1);
    if (open my $hh, "<", "$dir/hwm.txt") {
      my ($max, $kde, $pred, $posledni) = (0, "", "", "");
      while (<$hh>) {
        my ($hwm, $rss, $x) = /^(\d+) (\d+) \S+ \S+ (.*?)\r?$/ or next;
        ($max, $kde, $pred) = ($hwm, $x, $posledni) if $hwm > $max;
        $posledni = $x;
      }
      printf "%-9s StagingBatch=%-5d peak %.1f MiB reached between \"%s\" and \"%s\"\n",
        $cil, $davka, $max / 1024, $pred, $kde;
    }
    open my $rh, ">>", "'"$work"'/runs"; print $rh "$cil $davka $wall $f{procedure} $f{rows} $rate\n";
  ' "$dir" "$cil" "$davka" "$zatez"
  rm -f "$dir/erp.fdb" "$dir/vendrel-creditcheck-import"  # the next run's space
}

servers=()
for r in "${runs[@]}"; do
  case ${r%%:*} in embedded) s=embedded ;; lan*) s=tcp; t=${r%%:*}; relay "${t#lan}" ;; *) s=tcp ;; esac
  [[ " ${servers[*]} " == *" $s "* ]] || servers+=("$s")
done
for s in "${servers[@]}"; do engine "$s" start; done
for r in "${runs[@]}"; do beh "${r%%:*}" "${r#*:}"; done
for s in "${servers[@]}"; do engine "$s" end; done

echo "ratios (engine loop: mean of start and end of its server; whole-run bound: rows / engine + procedures)"
perl -e '
  my $work = shift;
  my %engine;
  for my $s (qw(embedded tcp)) {
    open my $e, "<", "$work/engine-$s" or next; my @r = map { chomp; $_ } <$e>;
    $engine{$s} = 0; $engine{$s} += $_ / @r for @r;
  }
  open my $rh, "<", "$work/runs" or die;
  my (@runs, %wall);
  while (<$rh>) { my @f = split; push @runs, \@f; $wall{"$f[0] $f[1]"} = $f[2] }
  for (@runs) {
    my ($cil, $davka, $wall, $proc, $rows, $rate) = @$_;
    my $e = $engine{$cil eq "embedded" ? "embedded" : "tcp"};
    my $bound = $rows / $e + $proc;
    printf "%-9s StagingBatch=%-5d staging / engine loop %.3f; whole run %.2f s / (%.2f + %.2f s) = %.2f%s\n",
      $cil, $davka, $rate / $e, $wall, $rows / $e, $proc, $wall / $bound,
      ($cil =~ /^lan/ && $wall{"tcp $davka"} ? sprintf("; / loopback %.2f", $wall / $wall{"tcp $davka"}) : "");
  }
' "$work"
