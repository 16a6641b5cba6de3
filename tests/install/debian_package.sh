# cpack -G DEB makes gyrolume_VERSION_amd64.deb with its dependencies from dpkg-shlibdeps and
# the installed files; unpacked into a fresh root (never installed here), its gyrolume runs.
build=$1
source "$(dirname "$0")/test_support.sh"

architecture=$(dpkg --print-architecture)
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >cpack.log 2>&1) ||
  fail "cpack: $(cat "$scratch/cpack.log")"
package=$scratch/gyrolume_${VERSION}_$architecture.deb
[[ -f $package ]] || fail "no $(basename "$package"); cpack made: $(ls "$scratch")"

info=$(dpkg-deb --info "$package")
expect_in "dpkg-deb --info" "$info" "Package: gyrolume"
expect_in "dpkg-deb --info" "$info" "Version: $VERSION"
# Depends: what every command maps; Recommends: what model reading links; Suggests: what the
# decoding libraries link (libavcodec's stack, whose own Recommends bring video drivers and LLVM;
# libheif, which brings four codec libraries).
depends=$(dpkg-deb --field "$package" Depends)
for library in libc6 libstdc++6 libturbojpeg0 libpng16-16; do
  expect_in "Depends" "$depends" "$library"
done
[[ $depends != *libavcodec* && $depends != *libassimp* && $depends != *libheif* ]] || fail "Depends holds what only some commands need: $depends"
recommends=$(dpkg-deb --field "$package" Recommends)
expect_in "Recommends" "$recommends" libassimp
[[ $recommends != *libav* && $recommends != *libswscale* && $recommends != *libheif* ]] ||
  fail "Recommends holds libavcodec's stack or libheif: $recommends"
suggests=$(dpkg-deb --field "$package" Suggests)
for library in libavcodec libavformat libswscale libheif; do
  expect_in "Suggests" "$suggests" "$library"
done
# The private libraries are outside the linker's path: no maintainer script runs ldconfig.
control=$(dpkg-deb --ctrl-tarfile "$package" | tar -t)
[[ $control != *postinst* && $control != *postrm* ]] || fail "the package has maintainer scripts: $control"
# lintian, as Debian checks its own packages: no error and no warning.
lintian_said=$(lintian --fail-on error,warning "$package" 2>&1) || fail "lintian: $lintian_said"

contents=$(dpkg-deb --contents "$package")
for file in "${installed_files[@]}" "$DOCDIR/copyright" "$DOCDIR/changelog.gz"; do
  expect_in "dpkg-deb --contents" "$contents" "./usr/$file"
done

root=$scratch/root
dpkg-deb -x "$package" "$root"
# Every program and library of ours is stripped: no symbol table, no debug information.
for binary in "$root/usr/$BINDIR/gyrolume" "$root/usr/$MODULEDIR"/*; do
  sections=$(readelf -S "$binary")
  [[ $sections != *" .symtab "* && $sections != *" .debug_info "* ]] || fail "$binary is not stripped"
done
version=$("$root/usr/$BINDIR/gyrolume" --version)
[[ $version == "gyrolume $VERSION"$'\n'"module $(realpath "$root/usr/$MODULEDIR/Gyrolume10.so") 2.0.0.0" ]] ||
  fail "the packaged gyrolume --version said: $version"
echo "$(basename "$package"): Depends: $depends"
