#!/usr/bin/env bash
# Values per second of Vantrel's fake-data generator next to the pinned
# @faker-js/faker in node, for the same kinds of values in en and ja, with a
# re-seed before every value on both sides. Needs node and `npm ci` in
# tools/faker-export. Build folder: $VANTREL_BUILD_DIR or build/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VANTREL_BUILD_DIR:-$root/build}
if [[ ! -d $root/tools/faker-export/node_modules/@faker-js/faker ]]; then
  (cd "$root/tools/faker-export" && npm ci --no-audit --no-fund)
fi
cmake --build "$build" --target bench_faker
report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$build/bench/bench_faker" --benchmark_filter='^(en|ja)/' --benchmark_min_time=0.2 \
  --benchmark_format=json >"$report"
cd "$root/tools/faker-export"
node side-by-side.mjs "$report"
