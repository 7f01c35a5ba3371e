# Shared by scripts/run and scripts/test: install what is missing, configure, build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${TOVRA_BUILD_DIR:-$ROOT/build}"

PACKAGES=(
  cmake ninja-build g++ pkg-config ccache mold time python3
  qt6-base-dev libqt6sql6-sqlite qt6-pdf-dev qt6-httpserver-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libqrencode-dev libquazip1-qt6-dev libgl-dev
  libbenchmark-dev libsqlite3-dev libssl-dev
  qt6-connectivity-dev qt6-positioning-dev libqt6svg6
  fonts-inter fonts-noto-color-emoji fonts-dejavu-core
  poppler-utils zbar-tools
)

# What scripts/run needs besides: a session bus and a keyring, so that the
# application can keep its sign-in tokens on a machine without a desktop
# session (the tests use a key store in memory and need neither).
RUN_PACKAGES=(dbus-daemon dbus-bin gnome-keyring libsecret-tools)

# ccache, when the build uses it: a fresh clone in another folder (as CI
# makes) finds the objects an earlier build of the same sources left, paths
# taken relative to the checkout, precompiled headers included. Set here, not
# only in ~/.config/ccache, so a fresh machine gets it too. ccache keeps its
# check that no source changed while it was compiled: without it, a file
# saved during a build was recorded with the object of its older text, and a
# later build of the newer text was served that object.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
# Objects stored before that check was kept are not used.
export CCACHE_NAMESPACE="${CCACHE_NAMESPACE:-tovra-2}"
export CCACHE_COMPILERCHECK="${CCACHE_COMPILERCHECK:-mtime}"
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"

# Installs PACKAGES and any further packages named as arguments.
install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "==> All packages present"
    return
  fi
  echo "==> Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

configure_and_build() {
  echo "==> Configuring in $BUILD_DIR"
  # Nobody debugs the scripts' build: a little debug information (file and
  # line of each function) costs far less to compile and link than a full one.
  # The scripts (and so CI) compile in unity batches (cmake/unity.cmake),
  # which costs about half as much for a whole build; TOVRA_UNITY=OFF for
  # file by file, TOVRA_UNITY_BATCH_SIZE=N for other batches.
  local unity=(-DTOVRA_UNITY="${TOVRA_UNITY:-ON}")
  [ -n "${TOVRA_UNITY_BATCH_SIZE:-}" ] && unity+=(-DTOVRA_UNITY_BATCH_SIZE="$TOVRA_UNITY_BATCH_SIZE")
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${TOVRA_BUILD_TYPE:-Debug}" \
    -DTOVRA_DEBUG_INFO="${TOVRA_DEBUG_INFO:-lines}" "${unity[@]}" "$@"
  echo "==> Building"
  cmake --build "$BUILD_DIR" --parallel "${TOVRA_JOBS:-$(nproc)}"
}
