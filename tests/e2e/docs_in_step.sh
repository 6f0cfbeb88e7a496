#!/bin/bash
# --help, the manual pages and the README name the same options and the same
# environment settings: an option or a setting added to one and forgotten in
# another is named here, with the place that lacks it.
#   the program:   kelvadrome --help, the OPTIONS and ENVIRONMENT sections of
#                  kelvadrome(1), the README's option and environment tables,
#                  and the long options the bash completion offers
#   the simulator: kelvadrome-sim --help, kelvadrome-sim(1), the kelvadrome-sim
#                  part of kelvadrome(1), the README's simulator table
set -u
build="${KLVD_BUILD_DIR:-build}"
source_dir="${KLVD_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
readme="$source_dir/README.md"
manual="$source_dir/docs/kelvadrome.1"
sim_manual="$source_dir/docs/kelvadrome-sim.1"
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every option named in the text on standard input, one a line: "--name" and
# the one-letter "-x", each standing as a word of its own.
options_in() {
  grep -oE '(^|[^A-Za-z0-9_-])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[^-]*//' | sort -u
}

# A manual page as plain text: "\-" a dash, font changes gone.
troff_text() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$@"; }

# The lines of a manual page's section, up to the next section or subsection.
manual_section() {  # file title
  troff_text "$1" | awk -v title="$2" '
    /^\.S[HS] / { name = $0; sub(/^\.S[HS] "?/, "", name); sub(/"$/, "", name); inside = (name == title); next }
    inside'
}

# The rows of the README's table whose header row starts with HEADER (the
# first such table), up to the first line that is not a row.
readme_table() {  # header
  awk -v header="$1" '
    !found && index($0, header) == 1 { found = 1; inside = 1; next }
    inside && /^\|/ { print; next }
    inside { exit }' "$readme"
}

# The environment settings an entry names: the names in capitals with "_"
# or known to stand alone, from the entry's head only.
settings_in() {
  grep -oE '\b(KLVD_[A-Z0-9_]+|NO_COLOR|TERM|SHELL|HOME|LANG|LC_ALL)\b' | sort -u
}

# Entry heads: --help's lines indented by two that start with a name; the
# manual's lines after .TP; the README table's first cells.
help_setting_heads() { awk '/^Environment/ { inside = 1; next } inside && /^  [A-Z]/ { print $1, $2 }'; }
manual_heads() { awk 'after_tp { print; after_tp = 0 } /^\.TP/ { after_tp = 1 }'; }
readme_first_cells() { awk -F'|' '{ print $2 }'; }

# Reports the names one source has and another lacks, both ways.
compare() {  # what first-name first-file second-name second-file
  local what=$1 first_name=$2 first=$3 second_name=$4 second=$5 missing
  if [ ! -s "$first" ] || [ ! -s "$second" ]; then
    echo "FAIL: no $what found in $( [ -s "$first" ] && echo "$second_name" || echo "$first_name")"
    failed=1
    return
  fi
  missing=$(comm -23 "$first" "$second" | tr '\n' ' ')
  if [ -n "$missing" ]; then
    echo "FAIL: $what in $first_name but not in $second_name: $missing"
    failed=1
  fi
  missing=$(comm -13 "$first" "$second" | tr '\n' ' ')
  if [ -n "$missing" ]; then
    echo "FAIL: $what in $second_name but not in $first_name: $missing"
    failed=1
  fi
}

[ -x "$build/kelvadrome" ] || { echo "FAIL: no $build/kelvadrome"; exit 1; }
[ -x "$build/kelvadrome-sim" ] || { echo "FAIL: no $build/kelvadrome-sim"; exit 1; }
"$build/kelvadrome" --help > "$work/help.txt" || { echo "FAIL: kelvadrome --help failed"; exit 1; }
"$build/kelvadrome-sim" --help > "$work/sim-help.txt" || { echo "FAIL: kelvadrome-sim --help failed"; exit 1; }

# The program's options. --help's keys are no options (Alt-X, Ctrl-C).
sed '/^Keys of the full screen/,/^$/d' "$work/help.txt" | options_in > "$work/help.options"
manual_section "$manual" OPTIONS | options_in > "$work/manual.options"
readme_table '| Option |' | options_in > "$work/readme.options"
compare options "kelvadrome --help" "$work/help.options" "kelvadrome(1)" "$work/manual.options"
compare options "kelvadrome --help" "$work/help.options" "the README's option table" "$work/readme.options"

# The bash completion offers every long option (its one-letter ones and
# "--" aside) after "--".
(
  # shellcheck source=/dev/null
  source "$source_dir/scripts/kelvadrome.bash-completion"
  COMP_WORDS=(kelvadrome --)
  COMP_CWORD=1
  _kelvadrome
  printf '%s\n' "${COMPREPLY[@]}"
) 2> /dev/null | grep -E '^--[A-Za-z]' | sort -u > "$work/completion.options"
grep -E '^--' "$work/help.options" > "$work/help.long-options"
compare "long options" "kelvadrome --help" "$work/help.long-options" "the bash completion" \
  "$work/completion.options"

# The program's environment.
help_setting_heads < "$work/help.txt" | settings_in > "$work/help.settings"
manual_section "$manual" ENVIRONMENT | manual_heads | settings_in > "$work/manual.settings"
readme_table '| Setting | What it does | When it is not set |' | readme_first_cells | settings_in \
  > "$work/readme.settings"
compare settings "kelvadrome --help" "$work/help.settings" "kelvadrome(1)" "$work/manual.settings"
compare settings "kelvadrome --help" "$work/help.settings" "the README's environment table" \
  "$work/readme.settings"
# Each setting is described once in the manual page.
duplicates=$(manual_section "$manual" ENVIRONMENT | manual_heads |
  grep -oE '\b(KLVD_[A-Z0-9_]+|NO_COLOR|TERM|SHELL|HOME|LANG|LC_ALL)\b' | sort | uniq -d | tr '\n' ' ')
if [ -n "$duplicates" ]; then
  echo "FAIL: kelvadrome(1) describes these settings twice: $duplicates"
  failed=1
fi

# The simulator's options.
options_in < "$work/sim-help.txt" > "$work/sim-help.options"
manual_section "$sim_manual" OPTIONS | options_in > "$work/sim-manual.options"
manual_section "$manual" kelvadrome-sim | options_in > "$work/sim-section.options"
readme_table '| Simulator option |' | options_in > "$work/sim-readme.options"
compare "simulator options" "kelvadrome-sim --help" "$work/sim-help.options" "kelvadrome-sim(1)" \
  "$work/sim-manual.options"
compare "simulator options" "kelvadrome-sim --help" "$work/sim-help.options" \
  "the kelvadrome-sim part of kelvadrome(1)" "$work/sim-section.options"
compare "simulator options" "kelvadrome-sim --help" "$work/sim-help.options" \
  "the README's simulator table" "$work/sim-readme.options"

[ "$failed" -eq 0 ] || exit 1
echo "PASS: $(wc -l < "$work/help.options") options, $(wc -l < "$work/help.settings") settings and" \
  "$(wc -l < "$work/sim-help.options") simulator options in step"
