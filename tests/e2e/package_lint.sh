#!/bin/bash
# The Debian package made from this build tree: lintian --pedantic finds no
# error and no warning; it holds both programs stripped (and, from an
# optimised build, hardened), both manual pages, the copyright, the
# changelog and a README that names installed paths only.
set -u
build="$(cd "${KLVD_BUILD_DIR:-build}" && pwd)"
for tool in cpack dpkg-deb dpkg-shlibdeps lintian readelf file; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -f "$build/CPackConfig.cmake" ] || { echo "FAIL: no $build/CPackConfig.cmake"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack did not make the package"; }
deb=$(ls "$work"/kelvadrome_*.deb 2> /dev/null | head -n 1)
[ -n "$deb" ] || { cat "$work/cpack.log"; fail "no .deb in $work"; }

lintian --pedantic --display-info --fail-on error,warning "$deb" > "$work/lintian.out" 2>&1 ||
  { cat "$work/lintian.out"; fail "lintian reports errors or warnings"; }

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||' > "$work/contents"
for path in usr/bin/kelvadrome usr/bin/kelvadrome-sim \
            usr/share/man/man1/kelvadrome.1.gz usr/share/man/man1/kelvadrome-sim.1.gz \
            usr/share/doc/kelvadrome/copyright usr/share/doc/kelvadrome/changelog.gz \
            usr/share/doc/kelvadrome/README.md usr/share/kelvadrome/HX-HELP.TXT \
            usr/share/bash-completion/completions/kelvadrome; do
  grep -qxF "$path" "$work/contents" || { cat "$work/contents"; fail "the package lacks $path"; }
done

dpkg-deb -x "$deb" "$work/root"
# The installed README is about the installed program: no build folder, no
# make targets, no scripts of the checkout.
stray=$(grep -nE 'build/|build-package|`make |scripts/|tests/' "$work/root/usr/share/doc/kelvadrome/README.md")
[ -z "$stray" ] || fail "the packaged README names paths of the source tree:
$stray"

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
for program in kelvadrome kelvadrome-sim; do
  binary="$work/root/usr/bin/$program"
  file "$binary" | grep -q ', stripped' || fail "$program is not stripped: $(file "$binary")"
  case "$build_type" in
    Release | RelWithDebInfo | MinSizeRel)
      readelf -d "$binary" | grep -q 'BIND_NOW' || fail "$program is not linked with -z now"
      readelf -l "$binary" | grep -q 'GNU_RELRO' || fail "$program has no read-only relocations"
      readelf -h "$binary" | grep -q 'DYN' || fail "$program is not position independent"
      ;;
  esac
done
echo "PASS: $(basename "$deb") is lintian clean ($(grep -c '^I:' "$work/lintian.out") notes)"
