#!/usr/bin/env bash
# The Debian package that CPack makes from a build, run by ctest:
#   package_test.sh build    BUILD_DIR WORK_DIR           makes WORK_DIR/*.deb
#   package_test.sh contents BUILD_DIR WORK_DIR VERSION   its files, modes and fields
#   package_test.sh install  BUILD_DIR WORK_DIR VERSION   apt-get install, use, remove
# `install` changes the machine: it runs as root with INTRO_TEST_INSTALL_PACKAGE=1, and in CI,
# whose machine is there to be changed; it is skipped (exit 77) otherwise.
set -u
step=$1 build=$2 work=$3 version=${4:-}
package=vga-intro
icon_sizes=(16 22 24 32 48 64 128 256)

skip() {
  echo "SKIPPED: $*"
  exit 77
}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  [ "$failures" -eq 0 ] || exit 1
  echo "$*"
  exit 0
}

# What the package must hold, below /usr: the installed tree with Debian's names and forms for
# the licence, the changelog and the manual pages.
expected_files() {
  printf '%s\n' bin/intro bin/intro-record bin/intro-pack share/man/man1/$package.1.gz \
    share/man/man1/intro-record.1.gz share/man/man1/intro-pack.1.gz \
    share/applications/$package.desktop \
    share/doc/$package/README.md share/doc/$package/copyright share/doc/$package/changelog.gz \
    share/lintian/overrides/$package
  for size in "${icon_sizes[@]}"; do
    echo "share/icons/hicolor/${size}x${size}/apps/$package.png"
  done
}

# The Debian packages of the shared libraries a program links (its own NEEDED entries, not
# theirs), by the path the loader finds them at.
library_packages() {
  local needed soname path owner candidate
  needed=$(objdump -p "$1" | awk '$1 == "NEEDED" { print $2 }')
  ldd "$1" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }' | while read -r soname path; do
    grep -qxF "$soname" <<<"$needed" || continue
    # With /lib merged into /usr/lib a library is registered under one of the two names.
    for candidate in "$path" "${path#/usr}" "/usr$path" "$(readlink -f "$path")"; do
      owner=$(dpkg -S "$candidate" 2>/dev/null) && break
    done
    [ -n "$owner" ] && echo "${owner%%:*}"
  done | LC_ALL=C sort -u
}

the_package() {
  local debs=("$work"/*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] ||
    { echo "FAIL: expected one package in $work, found: ${debs[*]}"; exit 1; }
  deb=${debs[0]}
}

case $step in
  build)
    for tool in cpack dpkg-deb dpkg-shlibdeps file; do
      command -v "$tool" >/dev/null || {
        [ "${CI:-}" = "true" ] && { echo "FAIL: $tool is missing (CI must run this test)"; exit 1; }
        skip "$tool is not installed (Debian: apt-get install dpkg-dev file)"
      }
    done
    rm -rf "$work"
    mkdir -p "$work"
    if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1; then
      cat "$work/cpack.log"
      echo "FAIL: cpack -G DEB"
      exit 1
    fi
    rm -rf "$work/_CPack_Packages"
    the_package
    echo "made $deb"
    ;;

  contents)
    the_package
    arch=$(dpkg --print-architecture)
    [ "$(basename "$deb")" = "${package}_${version}_$arch.deb" ] ||
      fail "the package is named $(basename "$deb"), not ${package}_${version}_$arch.deb"
    for field in Package:$package Version:$version Architecture:$arch Recommends:ffmpeg; do
      got=$(dpkg-deb --field "$deb" "${field%%:*}")
      [ "$got" = "${field#*:}" ] || fail "${field%%:*} is \"$got\", not \"${field#*:}\""
    done
    for field in Maintainer Description Section; do
      [ -n "$(dpkg-deb --field "$deb" "$field")" ] || fail "the package has no $field"
    done

    # Depends names every package whose shared libraries the programs load, SDL2, libpng and
    # giflib among them.
    depends=$(dpkg-deb --field "$deb" Depends)
    echo "Depends: $depends"
    dependency_names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*)//; s/ //g' | sort -u)
    needed=$( (library_packages "$build/src/frame/intro"
      library_packages "$build/tools/intro-record/intro-record"
      library_packages "$build/tools/intro-pack/intro-pack") | LC_ALL=C sort -u)
    for name in $needed; do
      grep -qx "$name" <<<"$dependency_names" || fail "Depends lacks $name"
    done
    # Each with the lowest version whose symbols the programs use.
    for library in libsdl2 libpng libgif; do
      grep -qE "(^|, )$library[^ ,]* \(>= [^)]+\)" <<<"$depends" ||
        fail "Depends names no $library package with a lowest version"
    done

    # The files and their modes: programs 755, the rest 644, everything root's, nothing else.
    dpkg-deb --contents "$deb" >"$work/contents"
    awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$work/contents" | LC_ALL=C sort \
      >"$work/files"
    expected_files | LC_ALL=C sort >"$work/expected"
    diff -u "$work/expected" "$work/files" >"$work/files.diff" ||
      { fail "the package's files differ (- missing, + unexpected):"; sed '1,2d' "$work/files.diff"; }
    while read -r mode owner _ _ _ path _; do
      want=-rw-r--r--
      case $mode in d*) want=drwxr-xr-x ;; esac
      case $path in ./usr/bin/?*) want=-rwxr-xr-x ;; esac
      [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
      [ "$owner" = root/root ] || fail "$path belongs to $owner"
    done <"$work/contents"

    # The menu entry starts the packaged program.
    rm -rf "$work/tree"
    dpkg-deb -x "$deb" "$work/tree"
    entry=$work/tree/usr/share/applications/$package.desktop
    grep -qx "Exec=/usr/bin/intro" "$entry" || fail "the menu entry does not start /usr/bin/intro"
    if command -v desktop-file-validate >/dev/null; then
      report=$(desktop-file-validate "$entry" 2>&1) && [ -z "$report" ] ||
        fail "desktop-file-validate: $report"
    fi
    doc=$work/tree/usr/share/doc/$package
    cmp -s "$doc/copyright" "$(dirname "$0")/../LICENSE" ||
      fail "doc/$package/copyright is not the LICENSE"
    top=$(zcat "$doc/changelog.gz" | head -1)
    [ "${top%%;*}" = "$package ($version) unstable" ] || fail "the changelog begins \"$top\""
    for page in "$work"/tree/usr/share/man/man1/*.gz; do
      warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
      [ -z "$warnings" ] || fail "man --warnings $(basename "$page"): $warnings"
    done

    # Debian's own checks of a package: errors and warnings fail.
    if command -v lintian >/dev/null; then
      lintian --tag-display-limit 0 --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
        { cat "$work/lintian.log"; fail "lintian found errors or warnings"; }
    elif [ "${CI:-}" = "true" ]; then
      fail "lintian is missing (CI must run it)"
    else
      echo "lintian is not installed (Debian: apt-get install lintian): not run"
    fi
    finish "$(basename "$deb"): $(wc -l <"$work/files") files, Depends and Recommends as linked"
    ;;

  install)
    if [ "${CI:-}" = "true" ]; then
      [ "$(id -u)" -eq 0 ] || { echo "FAIL: CI must run this test as root"; exit 1; }
    elif [ "$(id -u)" -ne 0 ] || [ "${INTRO_TEST_INSTALL_PACKAGE:-}" != 1 ]; then
      skip "installs the package into this machine: run as root with INTRO_TEST_INSTALL_PACKAGE=1"
    fi
    # From here a skip in CI is a failure: the machine is not as the test needs it.
    source "$(dirname "$0")/support/skip.sh"
    the_package
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
      skip "$package is installed already; this test does not replace it"
    fi
    while read -r file; do
      [ -e "/usr/$file" ] && skip "/usr/$file exists already; this test does not replace it"
    done < <(expected_files)

    export DEBIAN_FRONTEND=noninteractive
    removed=0
    # As the README says: apt-get remove, which must leave nothing, not even configuration.
    remove() {
      [ "$removed" = 1 ] && return
      removed=1
      apt-get remove -y -q "$package" </dev/null >"$work/remove.log" 2>&1 ||
        { cat "$work/remove.log"; fail "apt-get remove $package"; }
      status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)
      if [ -n "$status" ] && [ "$status" != "unknown ok not-installed" ]; then
        fail "after apt-get remove the package's state is \"$status\""
        apt-get purge -y -q "$package" </dev/null >>"$work/remove.log" 2>&1
      fi
    }
    trap remove EXIT
    if ! apt-get install -y -q --no-install-recommends "$deb" </dev/null >"$work/apt.log" 2>&1; then
      cat "$work/apt.log"
      fail "apt-get install $deb"
      exit 1
    fi

    for program in intro intro-record intro-pack; do
      got=$("/usr/bin/$program" --version 2>&1)
      [ "$got" = "$program $version" ] || fail "$program --version printed \"$got\""
    done
    record=$(mktemp "$work/run.XXXXXX")
    out=$(cd / && intro-record --keys "130:Esc" --raw "$record" 2>&1) ||
      fail "intro-record --keys 130:Esc --raw FILE: $out"
    [ -s "$record" ] || fail "intro-record wrote nothing into $record"
    # The pages that man finds are the package's (intro(1) is another package's page).
    for page in intro-record:"^RAW RECORDS" intro-pack:"^THE FOLDER" $package:"^KEYS"; do
      name=${page%%:*}
      found=$(man -w "$name" 2>&1)
      [ "$found" = "/usr/share/man/man1/$name.1.gz" ] || fail "man -w $name: $found"
      MANWIDTH=80 man "$name" 2>&1 | grep -q "${page#*:}" || fail "man $name does not show the page"
    done
    # Every file as packed: dpkg's checksums hold for what the package put down.
    changed=$(dpkg -V "$package" 2>&1)
    [ -z "$changed" ] || fail "dpkg -V $package: $changed"
    entry=/usr/share/applications/$package.desktop
    grep -qx "Exec=/usr/bin/intro" "$entry" || fail "the menu entry does not start /usr/bin/intro"
    for size in "${icon_sizes[@]}"; do
      [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/$package.png" ] ||
        fail "the menu entry has no ${size}x${size} icon"
    done

    remove
    trap - EXIT
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" &&
      fail "$package is still installed after apt-get remove"
    # Every file is gone, and every folder that no other package holds.
    while read -r mode _ _ _ _ path _; do
      path=${path#.}
      path=${path%/}
      [ -n "$path" ] || continue
      if [ "${mode:0:1}" = d ]; then
        [ -d "$path" ] && ! dpkg -S "$path" >/dev/null 2>&1 && fail "$path is left behind"
      else
        [ -e "$path" ] && fail "$path is left behind"
      fi
    done < <(dpkg-deb --contents "$deb")
    finish "installed with apt-get, used and removed without a trace"
    ;;

  *)
    echo "unknown step $step" >&2
    exit 2
    ;;
esac
