# Shared by the set-up, play and test commands: the packages the project
# needs on Debian 12, and one configure-and-build step.
# shellcheck shell=bash

QX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Build jobs at a time: QX_JOBS from the environment, else the processor count.
QX_JOBS="${QX_JOBS:-$(nproc 2>/dev/null || echo 4)}"
if ! [[ "$QX_JOBS" =~ ^[1-9][0-9]*$ ]]; then
  echo "QX_JOBS must be a whole number of build jobs, 1 or more, not '$QX_JOBS'" >&2
  exit 2
fi

# Debian 12 packages: toolchain, GoogleTest, Google Benchmark, ncurses,
# libtelnet, ICU, nlohmann-json and libxml2 for the question importer,
# mandoc to check the man pages, and what the end-to-end tests drive (tmux,
# a telnet client, systemd-socket-activate), universal-ctags for CI's header
# check, gcovr for the coverage reports, dpkg-dev and lintian for the
# Debian package; Boost (Beast) for quorixtg-web, node for its page's
# packages and tests, which drive Debian's chromium, with the DejaVu fonts
# the page draws the door's box characters in.
QX_PACKAGES=(g++ make cmake pkg-config universal-ctags libgtest-dev libgmock-dev libbenchmark-dev
  libncurses-dev libtelnet-dev libicu-dev nlohmann-json3-dev libxml2-dev mandoc tmux telnet
  systemd clang clang-format libclang-rt-14-dev python3 gcovr dpkg-dev lintian
  libboost-dev nodejs chromium fonts-dejavu-core nginx openssl valgrind)
# clang-tidy for CI's check of the product code (.ci/tidy).
QX_PACKAGES+=(clang-tidy)
# zlib's archive, which libtelnet's needs in the door linked whole.
QX_PACKAGES+=(zlib1g-dev)

qx_missing_packages() {
  local p
  for p in "${QX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# Installs what is missing when run as root; otherwise names it and goes on
# (the build then says what it lacks).
qx_install_packages() {
  local missing
  missing="$(qx_missing_packages | tr '\n' ' ')"
  [ -z "${missing// /}" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    # shellcheck disable=SC2086
    apt-get install -y -q $missing
  else
    echo "Missing packages: $missing" >&2
    echo "Install them with: sudo apt-get install $missing" >&2
  fi
}

# The web page's npm packages (xterm.js, and what its tests drive Chromium
# with), exactly as web/package-lock.json pins them; again only when the
# lock file is newer than what is installed.
qx_install_web_packages() {
  local web="$QX_ROOT/web"
  local stamp="$web/node_modules/.package-lock.json"
  [ -f "$stamp" ] && [ "$stamp" -nt "$web/package-lock.json" ] && return 0
  if ! command -v npm >/dev/null; then
    if [ "$(id -u)" -eq 0 ]; then
      DEBIAN_FRONTEND=noninteractive apt-get install -y -q npm
    else
      echo "npm is missing: install it with: sudo apt-get install npm" >&2
      return 0
    fi
  fi
  npm ci --prefix "$web" --no-audit --no-fund --loglevel=error
}

# qx_build DIR [CMAKE ARGS...]: configure DIR from the repository and build
# everything in it (the door, the tools, QUORIXTG.DAT, tests, benchmarks).
qx_build() {
  local dir="$1"
  shift
  qx_install_web_packages
  cmake -S "$QX_ROOT" -B "$dir" "$@"
  cmake --build "$dir" -j"$QX_JOBS"
}
