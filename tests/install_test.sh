#!/usr/bin/env bash
# Installs a build into a temporary prefix, as `cmake --install --prefix` does for a person, and
# checks what lands there.
#   install_test.sh native BUILD_DIR VERSION WINDOW   WINDOW: ON when the build has `intro`
#   install_test.sh web WEB_BUILD_DIR
# native: every file in its place and nothing else, the programs run from the prefix, the menu
# entry valid, the icons square PNGs, the manual pages lint-clean. web: the page's files, its
# own style and modules (web/page) among them.
set -u
mode=$1 build=$2
package=vga-intro
icon_sizes=(16 22 24 32 48 64 128 256)
text_record=4769    # mode byte, 4,000 bytes of text cells, 768 of palette
vga_record=64769    # mode byte, 64,000 bytes of video memory, 768 of palette

source "$(dirname "$0")/support/skip.sh"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A space in the prefix, as in many home folders, must survive every path, the menu entry's too.
prefix="$work/install prefix"

install_into_prefix() {
  if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install $build --prefix $prefix"
    exit 1
  fi
}

# The installed files, against the expected list: a missing one and a stray one both fail.
check_file_list() {
  (cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort) \
    >"$work/installed"
  printf '%s\n' "$@" | LC_ALL=C sort >"$work/expected"
  if ! diff -u "$work/expected" "$work/installed" >"$work/list.diff"; then
    fail "installed files differ from the expected ones (- missing, + unexpected):"
    sed '1,2d' "$work/list.diff"
  fi
}

if [ "$mode" = web ]; then
  [ -f "$build/site/index.html" ] || skip "no web build in $build"
  install_into_prefix
  # The page's own style and modules: every file of web/page.
  page_files=()
  for file in "$(dirname "$0")"/../web/page/*; do
    page_files+=("share/$package/web/page/${file##*/}")
  done
  # and their bundle, for a page saved as one file.
  page_files+=("share/$package/web/page/bundle.js")
  check_file_list share/$package/web/index.html share/$package/web/index.js \
    share/$package/web/index.wasm share/$package/web/crt-look.js share/$package/web/crt-look.wasm \
    share/$package/web/maker.js share/$package/web/maker.wasm \
    share/$package/web/intro.gif share/$package/web/intro-poster.png share/$package/web/README.txt \
    share/$package/web/LICENSE.txt share/$package/web/manifest.webmanifest share/$package/web/sw.js \
    share/$package/web/preview.png share/$package/web/icons/icon-{16,32,180,192,512,maskable-512}.png \
    "${page_files[@]}"
  [ "$failures" -eq 0 ] || exit 1
  echo "the web page installs into share/$package/web"
  exit 0
fi

version=$3 window=$4
for tool in mandoc desktop-file-validate; do
  command -v "$tool" >/dev/null ||
    skip "$tool is not installed (Debian: apt-get install mandoc desktop-file-utils)"
done

install_into_prefix
expected=(bin/intro-record share/man/man1/intro-record.1 bin/intro-pack share/man/man1/intro-pack.1
  share/doc/$package/README.md share/doc/$package/LICENSE)
programs=(intro-record intro-pack)
pages=(intro-record intro-pack)
if [ "$window" = ON ]; then
  programs+=(intro)
  pages+=($package)
  expected+=(bin/intro share/man/man1/$package.1 share/applications/$package.desktop)
  for size in "${icon_sizes[@]}"; do
    expected+=(share/icons/hicolor/${size}x${size}/apps/$package.png)
  done
fi
check_file_list "${expected[@]}"

for program in "${programs[@]}"; do
  [ -x "$prefix/bin/$program" ] || { fail "bin/$program is not executable"; continue; }
  got=$("$prefix/bin/$program" --version 2>&1)
  [ "$got" = "$program $version" ] || fail "$program --version printed \"$got\""
done

# A short run from the installed recorder: 64 text-mode refreshes, then the 256-colour mode.
if out=$("$prefix/bin/intro-record" --keys "130:Esc" --raw "$work/run.bin" 2>"$work/err"); then
  count=${out% refreshes written}
  size=$(stat -c %s "$work/run.bin")
  if ! [[ "$count" =~ ^[0-9]+$ ]] || [ "$count" -le 64 ]; then
    fail "intro-record printed \"$out\""
  elif [ "$size" -ne $((64 * text_record + (count - 64) * vga_record)) ]; then
    fail "the raw record of $count refreshes is $size bytes"
  else
    modes=$(od -An -tx1 -N1 "$work/run.bin")$(od -An -tx1 -N1 -j $((64 * text_record)) \
      "$work/run.bin")
    [ "$modes" = " 03 13" ] || fail "records 1 and 65 have the modes$modes"
  fi
else
  fail "intro-record --keys 130:Esc --raw FILE: exit $?: $(cat "$work/err")"
fi

for page in "${pages[@]}"; do
  file=$prefix/share/man/man1/$page.1
  [ -f "$file" ] || continue
  # Style messages depend on the machine (its mandoc.db, its idea of the system): warnings and
  # worse are what a page must be free of.
  lint=$(mandoc -T lint -W warning "$file" 2>&1) && [ -z "$lint" ] ||
    fail "mandoc -T lint $page.1: $lint"
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >"$work/$page.txt")
  [ -z "$warnings" ] || fail "man --warnings $page.1: $warnings"
  grep -q "^$package $version " "$work/$page.txt" || fail "$page.1 does not carry $package $version"
  found=$(MANPATH="$prefix/share/man" man -w "$page" 2>/dev/null)
  [ "$found" = "$file" ] || fail "man -w $page found \"$found\" in the prefix, not $file"
done

# Each page has an entry for every option that --help lists: a new option without one fails.
for program in intro-record intro-pack; do
  page=$prefix/share/man/man1/$program.1
  [ -f "$page" ] || continue
  options=$("$prefix/bin/$program" --help | grep -oE '^  (-[a-z], )?--[a-z][a-z-]*' |
    sed -E 's/^  (-[a-z], )?--//')
  [ -n "$options" ] || fail "$program --help lists no option"
  for option in $options; do
    grep -qE "^\.It Fl \\\\-$option( |$)" "$page" || fail "$program.1 has no entry for --$option"
  done
done

# intro-pack from the prefix: the built-in intro's folder, packed, is a pack it accepts.
if "$prefix/bin/intro-pack" --builtin "$work/builtin" >"$work/pack.out" 2>&1 &&
  "$prefix/bin/intro-pack" "$work/builtin" -o "$work/builtin.intropack" >>"$work/pack.out" 2>&1 &&
  "$prefix/bin/intro-pack" --check "$work/builtin.intropack" >>"$work/pack.out" 2>&1; then
  :
else
  fail "intro-pack --builtin, packing and --check: $(cat "$work/pack.out")"
fi

if [ "$window" = ON ]; then
  entry=$prefix/share/applications/$package.desktop
  if [ -f "$entry" ]; then
    report=$(desktop-file-validate "$entry" 2>&1) && [ -z "$report" ] ||
      fail "desktop-file-validate: $report"
    grep -qxF "Exec=\"$prefix/bin/intro\"" "$entry" ||
      fail "the menu entry does not start $prefix/bin/intro: $(grep ^Exec= "$entry")"
    grep -qx "Icon=$package" "$entry" || fail "the menu entry does not name the icon $package"
  fi
  for size in "${icon_sizes[@]}"; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$package.png
    [ -f "$icon" ] || continue
    # Signature, IHDR, width, height, bit depth 8 and colour type 6 (RGBA).
    header=$(od -An -tx1 -N26 "$icon" | tr -d ' \n')
    expected_header=89504e470d0a1a0a0000000d49484452$(printf '%08x%08x' "$size" "$size")0806
    [ "$header" = "$expected_header" ] || fail "$icon is not a ${size}x${size} RGBA PNG"
  done
fi

license=$prefix/share/doc/$package/LICENSE
if [ -f "$license" ]; then
  { head -1 "$license" | grep -qx "MIT License" &&
    grep -q "Copyright (c) 2026 The VGA intro authors" "$license"; } ||
    fail "share/doc/$package/LICENSE is not the MIT licence of the VGA intro authors"
fi

[ "$failures" -eq 0 ] || exit 1
echo "installed into a temporary prefix: ${#expected[@]} files, all checked"
