#!/usr/bin/env bash
# Export and import of a farm against the standard tools on the same data.
#
# Usage: bench/export_figures.sh DATA_DIR [RUNS]
#   DATA_DIR holds acrewise.db (the ten-year folder of build/bench/seed); it is copied, never
#   changed. Needs sqlite3, zip and unzip; build/bench/export_bench is built with the benches.
#
# Each round runs, in turn:
#   export_bench   the export (database copy, CSV and JSON of every table, zip) and the import of
#                  that archive (checks, staging, restore) through the data-safety service
#   tools          sqlite3 .backup + sqlite3 -csv and -json of every table + zip -9 of them all,
#                  then unzip of that archive
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DATA=${1:?usage: bench/export_figures.sh DATA_DIR [RUNS]}
RUNS=${2:-3}
BENCH=${EXPORT_BENCH:-$ROOT/build/bench/export_bench}
WORK=$(mktemp -d /tmp/ploverly-export-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

now() { date +%s.%N; }
since() { echo "$(now) - $1" | bc; }

tools_export() {
  local out=$1 db=$2
  rm -rf "$out" && mkdir -p "$out/csv" "$out/json"
  sqlite3 "$db" ".backup $out/acrewise.db"
  for table in $(sqlite3 "$db" "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' AND name NOT LIKE 'sqlite_%'"); do
    sqlite3 -header -csv "$db" "SELECT * FROM \"$table\"" >"$out/csv/$table.csv"
    sqlite3 -json "$db" "SELECT * FROM \"$table\"" >"$out/json/$table.json"
  done
  (cd "$out" && zip -9 -q -r "$WORK/tools.zip" .)
}

for run in $(seq "$RUNS"); do
  rm -rf "$WORK/app" && mkdir -p "$WORK/app" && cp "$DATA/acrewise.db" "$WORK/app/acrewise.db"
  echo "round $run"
  echo "  ploverly: $("$BENCH" "$WORK/app" 2>/dev/null)"
  start=$(now)
  tools_export "$WORK/tools" "$WORK/app/acrewise.db"
  export_s=$(since "$start")
  size=$(echo "scale=1; $(stat -c %s "$WORK/tools.zip") / 1048576" | bc)
  start=$(now)
  rm -rf "$WORK/unzipped" && unzip -q "$WORK/tools.zip" -d "$WORK/unzipped"
  echo "  tools:    export ${export_s} s, archive ${size} MB; unzip $(since "$start") s"
  rm -rf "$WORK/tools" "$WORK/unzipped" "$WORK/tools.zip"
done
