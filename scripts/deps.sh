# Sourced by the project's scripts: the Debian packages a step needs. As root, missing ones are
# installed with apt-get; otherwise the exact command is printed. Packages the build needs
# stop the script when missing; those only some tests need are named and their tests skipped.

BUILD_PACKAGES=(g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
  libgif-dev libsdl2-dev)
# What the end-to-end tests drive: a virtual X server, key typing, screen capture, video; a
# window manager, its remote control, and the pointer's image for the window manager's test.
TEST_PACKAGES=(xvfb xauth xdotool x11-apps ffmpeg openbox wmctrl x11-utils libxfixes-dev)
# The installed tree and the Debian package: manual page and menu entry checks, dpkg-shlibdeps
# (which CPack runs, with file, to name the package's dependencies) and Debian's own checks of
# a package, lintian.
TEST_PACKAGES+=(mandoc desktop-file-utils dpkg-dev file lintian)
# The web page: its build (binaryen's wasm-dis reads the program; esbuild minifies the script and
# bundles it for a page saved as one file), the browser that runs it and the driver of that browser.
TEST_PACKAGES+=(emscripten binaryen esbuild chromium nodejs)
# The pack reader's fuzzer (scripts/fuzz.sh): clang and its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# Some nodejs builds bring npm along and conflict with Debian's npm package.
command -v npm >/dev/null 2>&1 || TEST_PACKAGES+=(npm)

have_dpkg() {
  command -v dpkg-query >/dev/null 2>&1 && command -v apt-get >/dev/null 2>&1
}

missing_packages() {
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s ' "$pkg"
    fi
  done
}

apt_updated=
apt_install() {
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "$apt_updated" ]; then
    apt-get update -q </dev/null >/dev/null || { echo "apt-get update failed" >&2; return 1; }
    apt_updated=1
  fi
  apt-get install -y -q --no-install-recommends "$@" </dev/null >/dev/null
}

# Packages the build itself needs: a missing one ends the script.
require_packages() {
  have_dpkg || return 0  # not a Debian-like system: CMake names what it cannot find
  local missing
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    # shellcheck disable=SC2086
    apt_install $missing || { echo "apt-get install $missing failed" >&2; return 1; }
  else
    echo "Missing packages that the build needs. Install them with:" >&2
    echo "  sudo apt-get install $missing" >&2
    return 1
  fi
}

# Packages only some tests need: installed where possible, otherwise named; the tests that need
# one that is missing are skipped, and ctest lists them.
offer_packages() {
  have_dpkg || return 0
  local missing pkg failed=
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    # shellcheck disable=SC2086
    if ! apt_install $missing; then
      for pkg in $missing; do apt_install "$pkg" || failed+="$pkg "; done
    fi
    [ -n "$failed" ] && echo "Could not install $failed; the tests that need it will be skipped." >&2
  else
    echo "Not installed: $missing" >&2
    echo "The tests that need them will be skipped. To run them as well:" >&2
    echo "  sudo apt-get install $missing" >&2
  fi
  return 0
}

# JOBS overrides the number of parallel jobs, which is the machine's core count by default.
build_jobs() {
  echo "${JOBS:-$(nproc 2>/dev/null || echo 2)}"
}
