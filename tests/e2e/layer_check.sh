#!/bin/bash
# scripts/check-layers on a small tree of its own, one broken rule at a time:
# a tree that keeps the rules passes, and each way of including from above
# (however the include is spelled, in a subfolder, in a file of another
# ending or none, forced in by the compile command, from a folder that is no
# layer) fails, naming the file, its line and what it opens.
set -u
source_dir="${KLVD_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
check="$source_dir/scripts/check-layers"
compiler=$(command -v c++ || command -v g++) || { echo "SKIP: no C++ compiler"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# The tree that keeps the rules: each layer includes the one below, the top
# folders include from anywhere.
good_tree() {
  local tree=$1
  mkdir -p "$tree"/{base,platform,sim,screen,editor,drivelink,scope,setup,shell,tests/kit,build}
  printf '#pragma once\n#include <string>\n' > "$tree/base/text.h"
  printf '#include "base/text.h"\n' > "$tree/base/text.cpp"
  printf '#pragma once\n#include "base/text.h"\n' > "$tree/platform/clock.h"
  printf '#pragma once\n#include "platform/clock.h"\n' > "$tree/sim/drive.h"
  printf '#pragma once\n#include "sim/drive.h"\n' > "$tree/screen/ui.h"
  printf '#pragma once\n#include "screen/ui.h"\n' > "$tree/editor/editing.h"
  printf '#pragma once\n#include "editor/editing.h"\n' > "$tree/drivelink/comms.h"
  printf '#pragma once\n#include "drivelink/comms.h"\n' > "$tree/scope/scope.h"
  printf '#pragma once\n#include "drivelink/comms.h"\n' > "$tree/setup/setup.h"
  printf '#pragma once\n#include "scope/scope.h"\n#include "setup/setup.h"\n' > "$tree/shell/program.h"
  printf '#pragma once\n#include "shell/program.h"\n' > "$tree/tests/kit/bench.h"
  printf '#include "tests/kit/bench.h"\nint main() {}\n' > "$tree/main.cpp"
  # The compile commands as CMake writes them: one key a line.
  local entry file
  {
    echo "["
    for file in base/text.cpp "$@"; do
      entry="$compiler -I$tree -std=c++20"
      case $file in *=*) entry="$entry ${file#*=}"; file=${file%%=*} ;; esac
      printf '{\n  "directory": "%s/build",\n  "command": "%s -o x.o -c %s/%s",\n  "file": "%s/%s"\n},\n' \
        "$tree" "$entry" "$tree" "$file" "$tree" "$file"
    done
    echo "{}]"
  } > "$tree/build/compile_commands.json"
}

# expect NAME STATUS TEXT [FILE CONTENT]...: a good tree with each FILE made
# CONTENT (printf escapes) gives STATUS and a line holding TEXT.
expect() {
  local name=$1 status=$2 text=$3
  shift 3
  local tree="$work/$name" commands=()
  rm -rf "$tree"
  while [ $# -ge 2 ]; do
    case $1 in
      +command) commands+=("$2") ;;
      *) mkdir -p "$(dirname "$tree/$1")" && printf '%b' "$2" > "$tree/$1" ;;
    esac
    shift 2
  done
  good_tree "$tree" "${commands[@]}"
  # The made files win over the good tree's.
  local output got
  output=$(cd "$work" && sh "$check" "$tree" "$tree/build" 2>&1)
  got=$?
  if [ "$got" != "$status" ] || ! grep -qF -- "$text" <<< "$output"; then
    echo "FAIL: $name: status $got (wanted $status), output:"
    echo "$output"
    echo "--- wanted a line holding: $text"
    failed=1
  else
    echo "ok: $name"
  fi
}

expect passes 0 ""
expect dotted-path 1 'platform/p.h:2: #include "../shell/program.h" opens shell/program.h: shell/ is not below platform/' \
  platform/p.h '#pragma once\n#include "../shell/program.h"\n'
expect angle-brackets 1 'base/b.h:2: #include <shell/program.h> opens shell/program.h: shell/ is not below base/' \
  base/b.h '#pragma once\n#include <shell/program.h>\n'
expect subfolder 1 'platform/extra/x.cpp:1: #include "screen/ui.h" opens screen/ui.h: screen/ is not below platform/' \
  platform/extra/x.cpp '#include "screen/ui.h"\n'
expect other-ending 1 'platform/extra/x.hpp:2: #include "shell/program.h" opens shell/program.h: shell/ is not below platform/' \
  platform/extra/x.hpp '#pragma once\n#include "shell/program.h"\n'
expect no-ending 1 'platform/sneak:1: #include "shell/program.h" opens shell/program.h: shell/ is not below platform/' \
  platform/sneak '#include "shell/program.h"\n' platform/q.cpp '#include "platform/sneak"\n'
expect after-nested 1 'platform/a.cpp:3: #include "shell/program.h" opens shell/program.h: shell/ is not below platform/' \
  platform/b.h '#pragma once\n#include "../base/text.h"\n#include <string>\nint b;\n' \
  platform/a.cpp '#include "../platform/b.h"\nint a;\n#include "shell/program.h"\n'
expect new-folder 1 'gadgets/y.cpp: gadgets/ is neither a layer nor a top folder' \
  gadgets/y.cpp '#include "base/text.h"\n'
expect loose-file 1 'y.cpp: only main.cpp stands at the top of the tree' y.cpp 'int y;\n'
expect into-new-folder 1 'platform/z.cpp:1: #include "gadgets/g.h" opens gadgets/g.h: gadgets/ is no layer' \
  gadgets/g.h '#pragma once\n' platform/z.cpp '#include "gadgets/g.h"\n'
expect base-is-bottom 1 'base/n.cpp:1: #include "platform/clock.h" opens platform/clock.h: platform/ is not below base/' \
  base/n.cpp '#include "platform/clock.h"\n'
expect side-by-side 1 'scope/s.cpp:1: #include "setup/setup.h" opens setup/setup.h: setup/ is not below scope/' \
  scope/s.cpp '#include "setup/setup.h"\n'
expect top-folder 1 'sim/t.cpp:1: #include "tests/kit/bench.h" opens tests/kit/bench.h: tests/ is not below sim/' \
  sim/t.cpp '#include "tests/kit/bench.h"\n'
expect macro-include 1 'editor/m.cpp:2: #include PROGRAM opens shell/program.h: shell/ is not below editor/' \
  editor/m.cpp '#define PROGRAM "shell/program.h"\n#include PROGRAM\n'
expect forced-in 1 'drivelink/f.cpp: the compile command forces in shell/program.h: shell/ is not below drivelink/' \
  drivelink/f.cpp 'int f;\n' +command "drivelink/f.cpp=-include $work/forced-in/shell/program.h"
expect missing-header 1 'screen/w.cpp: does not preprocess:' screen/w.cpp '#include "screen/none.h"\n'
# What the compiler skips is not an include.
expect skipped 0 '' platform/k.cpp '#if 0\n#include "shell/program.h"\n#endif\n// #include "shell/program.h"\n'

exit $failed
