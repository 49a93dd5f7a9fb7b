# Shared by scripts/run and scripts/test: install what is missing, then build.
# Sourced, not run.

vantrel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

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

vantrel_build() {
  local build_dir=$1
  if [ ! -f "$build_dir/build.ninja" ]; then
    local options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    # VANTREL_DEBUG_INFO=0: the same optimisation without debug information, built faster (CI).
    if [ "${VANTREL_DEBUG_INFO:-1}" = 0 ]; then
      options+=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG")
    fi
    cmake -S "$vantrel_root" -B "$build_dir" -G Ninja "${options[@]}"
  fi
  cmake --build "$build_dir" --parallel "$(nproc)"
}
