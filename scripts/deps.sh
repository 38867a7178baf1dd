# Sourced by the project's scripts: installs the Debian packages a step needs.
# As root they are installed with apt-get; otherwise the exact command is printed.

BUILD_PACKAGES=(g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
  libgif-dev libsdl2-dev)
# What the end-to-end tests drive: a virtual X server, key typing, screen capture, video.
TEST_PACKAGES=(xvfb xauth xdotool x11-apps ffmpeg)
# The installed tree and the Debian package: manual page and menu entry checks, dpkg-shlibdeps
# (which CPack runs, with file, to name the package's dependencies).
TEST_PACKAGES+=(mandoc desktop-file-utils dpkg-dev file)
# The web page: its build, the browser that runs it and the driver of that browser.
TEST_PACKAGES+=(emscripten chromium nodejs)
# Some nodejs builds bring npm along and conflict with Debian's npm package.
command -v npm >/dev/null 2>&1 || TEST_PACKAGES+=(npm)

missing_packages() {
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s ' "$pkg"
    fi
  done
}

ensure_packages() {
  local missing
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q </dev/null >/dev/null || { echo "apt-get update failed" >&2; return 1; }
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends $missing </dev/null >/dev/null ||
      { echo "apt-get install $missing failed" >&2; return 1; }
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install $missing" >&2
    return 1
  fi
}

build_jobs() {
  nproc 2>/dev/null || echo 2
}
