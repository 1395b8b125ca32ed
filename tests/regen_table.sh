#!/bin/sh
# Regenerates one committed table (a row of tests/regen_tables.txt) with its
# maker in a scratch directory and compares the result with the committed
# files byte for byte.  Exit 0: equal; 1: different or the maker failed;
# 77: skipped (the maker's input in ../shared/data is absent).
#
#   regen_table.sh NAME MAKERS_DIR REPO_DIR SHARED_DIR
set -u
name=$1 bin=$2 src=$3 shared=$4
list=$(dirname "$0")/regen_tables.txt

row=$(grep "^$name |" "$list")
if [ -z "$row" ]; then
  echo "$list: no row named $name"
  exit 1
fi
IFS='|' read -r _ needs cmd inputs compare <<ROW
$row
ROW
needs=$(echo $needs)
if [ "$needs" = shared ] && [ ! -d "$shared/data" ]; then
  echo "$shared/data is absent: $name is not regenerated"
  exit 77
fi

out=$(mktemp -d "${TMPDIR:-/tmp}/vesk-regen-$name.XXXXXX") || exit 1
trap 'rm -rf "$out"' EXIT

for f in $compare; do mkdir -p "$out/$(dirname "${f%~*}")"; done
for f in $inputs; do
  [ "$f" = - ] && continue
  mkdir -p "$out/$(dirname "$f")" && cp "$src/$f" "$out/$f" || exit 1
done

cmd=$(printf '%s' "$cmd" | sed -e "s|@BIN@|$bin|g" -e "s|@SRC@|$src|g" \
  -e "s|@SHARED@|$shared|g" -e "s|@OUT@|$out|g")
start=$(date +%s)
echo "$name:$cmd"
if ! (cd "$out" && eval "$cmd" >"$out/maker.log" 2>&1); then
  tail -n 20 "$out/maker.log"
  echo "$name: the maker stopped with an error"
  exit 1
fi
echo "$name: made in $(($(date +%s) - start)) s"

# FILE~N: the maker wrote the first line and the rows numbered 1, 1 + N,
# 1 + 2N, ... (first field) of FILE; compare with those lines.
status=0
for spec in $compare; do
  f=${spec%~*}
  ref="$src/$f"
  if [ "$f" != "$spec" ]; then
    ref="$out/$f.expected"
    awk -v n="${spec#*~}" 'NR == 1 || ($1 - 1) % n == 0' "$src/$f" >"$ref"
  fi
  if cmp -s "$out/$f" "$ref"; then
    echo "$f: equal"
  else
    echo "$f: DIFFERS from the regenerated file"
    diff "$ref" "$out/$f" | head -n 20
    status=1
  fi
done
exit $status
