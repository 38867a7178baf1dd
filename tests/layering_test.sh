#!/usr/bin/env bash
# layering_test.sh SOURCE_DIR: every file under src/ includes only the headers of the folders
# that docs/ARCHITECTURE.md lets its folder use, and only the window reaches SDL and X11.
# The link alone cannot hold this: the programs link every library, so a call from the intro's
# subsystems into SDL or the VGA model would link there all the same.
set -euo pipefail
src=$1/src

subsystems="platform resources palette scroller panel"
declare -A may_use=(
  [platform]="platform"
  [echo]="echo"
  [resources]="platform resources"
  [palette]="$subsystems"
  [scroller]="$subsystems"
  [panel]="$subsystems"
  [frame]="$subsystems frame"
  [vga]="platform vga"
  [picture]="platform vga picture"
  [display]=""
  [display/headless]="platform vga display display/headless"
  [display/window]="platform vga picture display display/window echo"
  [display/web]="platform vga picture display display/web"
  [display/pack_file]="platform resources display display/pack_file"
)
# Libraries outside the project, by the first part of their header's name.
declare -A may_reach=([picture]="png" [display/window]="SDL X11 xcb" [display/web]="emscripten")
# The window program's entry point is the one file of src/frame that opens a display.
declare -A file_may_use=([frame/main.cpp]="display display/window display/pack_file echo")
foreign="SDL X11 xcb emscripten png gif_lib"

folder_of() {  # src-relative path -> its folder: display/NAME for a display, else the top one
  case $1 in
    display/*/*) echo "${1%/*}" ;;
    */*) echo "${1%%/*}" ;;
  esac
}

failures=0
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  folder=$(folder_of "$rel")
  if [ -z "${may_use[$folder]+set}" ]; then
    echo "FAIL: src/$rel: the folder $folder is not in this test's table"
    failures=$((failures + 1))
    continue
  fi
  allowed=" ${may_use[$folder]} ${file_may_use[$rel]:-} $folder "
  reach=" ${may_reach[$folder]:-} "
  while IFS= read -r line; do
    header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">].*/\1/' <<<"$line")
    if [[ $line =~ \" ]]; then
      [[ $header == */* ]] || continue  # beside the file, or made by the build
      used=$(folder_of "$header")
      [[ $allowed == *" $used "* ]] && continue
      echo "FAIL: src/$rel includes \"$header\": $folder may not use $used"
      failures=$((failures + 1))
    else
      for library in $foreign; do
        [[ $header == "$library"* ]] || continue
        [[ $reach == *" $library "* ]] && continue
        echo "FAIL: src/$rel includes <$header>: only the folders that need $library reach it"
        failures=$((failures + 1))
      done
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z)

[ "$failures" -eq 0 ] || exit 1
echo "every folder under src/ includes only what it may use"
