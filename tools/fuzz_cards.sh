#!/bin/sh
# Runs the card fuzzer of the release build by hand: 100000 mutated cards
# by default, through eventgen, genntuple, hadtrack and xsectable.
#
#   tools/fuzz_cards.sh [runs [jobs [seed]]]
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
tool="$top/build/release/tools/fuzz_cards"
[ -x "$tool" ] || { echo "fuzz_cards.sh: build the release preset first ($tool)"; exit 2; }
runs=${1:-100000}
jobs=${2:-$(nproc)}
seed=${3:-1}
work=${FUZZ_WORK:-$(mktemp -d "${TMPDIR:-/tmp}/fuzz_cards.XXXXXX")}
echo "fuzz_cards.sh: work directory $work"
exec "$tool" --runs "$runs" --jobs "$jobs" --seed "$seed" --timeout 8 --work "$work"
