# Shared by scripts/run and scripts/test: install what is missing, then build.
# Sourced, not run.

vantrel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Stages (packages, build, tests, ...) say how long they took, so that a slow
# one shows in a log: `vantrel_stage NAME` ends the stage before it and starts
# NAME; `vantrel_stage_end [STATUS]` ends the current one (from an EXIT trap,
# with the exit status, it also says when it failed). With VANTREL_STAGE_LOG
# set, each line is also added to that file.
vantrel_stage() {
  vantrel_stage_end
  vantrel_stage_name=$1
  vantrel_stage_start=$SECONDS
}

vantrel_stage_end() {
  [ -n "${vantrel_stage_name:-}" ] || return 0
  local took=$((SECONDS - vantrel_stage_start)) line
  line=$(printf '%-11s %3d:%02d' "$vantrel_stage_name" $((took / 60)) $((took % 60)))
  [ "${1:-0}" = 0 ] || line+=" (failed)"
  echo "== stage: $line"
  [ -z "${VANTREL_STAGE_LOG:-}" ] || echo "$line" >>"$VANTREL_STAGE_LOG"
  vantrel_stage_name=
}

vantrel_install_packages() {
  local wanted missing=()
  mapfile -t wanted < <(grep -v -e '^#' -e '^[[:space:]]*$' "$vantrel_root/scripts/packages.txt")
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Missing packages and no sudo: install them as root: ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# The pinned @faker-js/faker, for the test that re-runs the locale data export
# and compares it with the committed data. Needs node and npm; without them
# that one test is skipped.
vantrel_install_node_packages() {
  local tool=$vantrel_root/tools/faker-export
  [ -f "$tool/node_modules/@faker-js/faker/package.json" ] && return 0
  if ! command -v npm >/dev/null 2>&1; then
    echo "node and npm are not installed: the faker export check will be skipped." >&2
    return 0
  fi
  (cd "$tool" && npm ci --no-audit --no-fund) ||
    echo "npm ci in tools/faker-export failed; the faker export check will be skipped." >&2
}

# The build folder: VANTREL_BUILD_DIR, else build/ (build-asan/ for a
# sanitizer build).
vantrel_build_dir() {
  if [ -n "${VANTREL_BUILD_DIR:-}" ]; then
    echo "$VANTREL_BUILD_DIR"
  elif [ -n "${VANTREL_SANITIZE:-}" ]; then
    echo "$vantrel_root/build-asan"
  else
    echo "$vantrel_root/build"
  fi
}

# With VANTREL_SANITIZE (e.g. "address;undefined"): the runtime options of
# the sanitizers for the tests: every finding fails, and Qt's own state still
# held at exit is left out of the leak report by name.
vantrel_sanitizer_environment() {
  [ -n "${VANTREL_SANITIZE:-}" ] || return 0
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_init_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
  export LSAN_OPTIONS="suppressions=$vantrel_root/tests/support/lsan-suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

# vantrel_build BUILD_DIR [TARGET...]: configures the folder when it is new,
# then builds the targets named (and what they need), or everything.
vantrel_build() {
  local build_dir=$1
  shift
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  if [ ! -f "$build_dir/build.ninja" ]; then
    local options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    if [ -n "${VANTREL_SANITIZE:-}" ]; then
      # -O1 with line tables: what sanitizer reports need, at about half the
      # build time of -O2 -g.
      options+=(-DVANTREL_SANITIZE="$VANTREL_SANITIZE"
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
    elif [ "${VANTREL_DEBUG_INFO:-1}" = 0 ]; then
      # The same optimisation without debug information, built faster (CI).
      options+=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG")
    fi
    cmake -S "$vantrel_root" -B "$build_dir" -G Ninja "${options[@]}"
  fi
  cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
}
