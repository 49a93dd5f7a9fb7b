#!/usr/bin/env bash
# Vantrel's fake values next to the pinned @faker-js/faker in node, in one run:
#   - the fake-data generator's methods (bench_faker), en and ja;
#   - the real per-value path, ScrambleValues::Scramble on a column plan, for
#     every fakeable generator key (bench_scramblevalues), en;
# each beside faker-js making the same value from a seed (a re-seed before
# every value on both sides). Vantrel's figures are medians of 5 repetitions,
# faker-js's medians of 5 runs after a warm-up. Exits non-zero when a key is
# below 20 times faker-js or a simple kind below 5 million values a second.
#
# Needs node; runs `npm ci` in tools/faker-export when its packages are
# missing. Build folder: $VANTREL_BUILD_DIR or build/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VANTREL_BUILD_DIR:-$root/build}
if [[ ! -d $root/tools/faker-export/node_modules/@faker-js/faker ]]; then
  (cd "$root/tools/faker-export" && npm ci --no-audit --no-fund)
fi
cmake --build "$build" --target bench_faker bench_scramblevalues
generator=$(mktemp)
values=$(mktemp)
trap 'rm -f "$generator" "$values"' EXIT
repeat=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_min_time=0.2
  --benchmark_format=json)
"$build/bench/bench_faker" --benchmark_filter='^(en|ja)/' "${repeat[@]}" >"$generator"
"$build/bench/bench_scramblevalues" --benchmark_filter='^en/[a-z0-9-]+$' "${repeat[@]}" >"$values"
cd "$root/tools/faker-export"
node side-by-side.mjs "$generator" "$values"
