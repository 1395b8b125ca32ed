#!/bin/sh
# Runs two eventgen binaries on the same cards and seed file and compares
# their console logs byte for byte and their events as JSROOT reads them.
# Usage: compare_eventgen.sh OLD_EVENTGEN NEW_EVENTGEN [EVENTS]
# Each configuration is the example card with the lines given below.
set -u
old=$1 new=$2 n=${3:-2000}
src=$(cd "$(dirname "$0")/../.." && pwd)
tmp=${KEEP:-$(mktemp -d)}
[ -n "${KEEP:-}" ] || trap 'rm -rf "$tmp"' EXIT
status=0
if [ ! -d "$src"/tests/js/node_modules/jsroot ]; then
  echo "note: JSROOT is not installed in tests/js: only the logs are compared"
fi
run() { # name card-lines...
  name=$1; shift
  for side in old new; do
    d=$tmp/$name/$side
    mkdir -p "$d"
    cp "$src"/data/*.dat "$src"/examples/seed.dat "$d"/
    { grep -v -e '^EVCT-NEVT ' "$src"/examples/vesk.card
      echo "EVCT-NEVT $n"
      for l in "$@"; do echo "$l"; done; } > "$d"/run.card
    # Later lines of the same key win: drop the example's.
    for l in "$@"; do
      k=${l%% *}
      awk -v k="$k " -v l="$l" 'index($0, k) != 1 || $0 == l' "$d"/run.card > "$d"/c && mv "$d"/c "$d"/run.card
    done
    eval bin=\$$side
    (cd "$d" && RANFILE=seed.dat "$bin" run.card > log 2>&1)
    echo $? > "$d"/rc
    if [ -d "$src"/tests/js/node_modules/jsroot ]; then
      node "$src"/tests/js/dump_events.mjs "$d"/veskvect.root > "$d"/events 2>&1
    fi
  done
  a=$tmp/$name/old b=$tmp/$name/new
  if cmp -s "$a"/log "$b"/log && cmp -s "$a"/rc "$b"/rc && { [ ! -f "$a"/events ] || cmp -s "$a"/events "$b"/events; }; then
    echo "same: $name ($(grep -c ' Mode: ' "$a"/log) events, $(wc -c < "$a"/log) log bytes)"
  else
    echo "DIFFERENT: $name"; status=1
  fi
}
run numu1GeV
run numu10GeV "EVCT-PV 10000."
run cohepi1 "VESK-COHEPI 1"
run neff1 "VESK-NEFF 1"
run nuebarFe "EVCT-IDPT -12" "VESK-NUMBNDN 30" "VESK-NUMBNDP 26" "VESK-NUMFREP 0" "VESK-NUMATOM 56" "EVCT-PV 2000."
run drawn "VESK-MODE -1" "VESK-CRS 27*1." "VESK-CRSB 27*1." "EVCT-MPOS 2" "EVCT-RAD 100." "EVCT-MDIR 2" "EVCT-MPV 2" "EVCT-PV 200. 5000."
run pion "VESK-MODE 11" "EVCT-PV 2000."
run eta "VESK-MODE 22" "EVCT-PV 2000."
run gamma "VESK-MODE 17" "EVCT-PV 2000."
exit $status
