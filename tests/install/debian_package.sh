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
depends=$(dpkg-deb --field "$package" Depends)
for library in libc6 libstdc++6 libassimp libturbojpeg0 libpng16-16; do
  expect_in "Depends" "$depends" "$library"
done

contents=$(dpkg-deb --contents "$package")
for file in "${installed_files[@]}"; do
  expect_in "dpkg-deb --contents" "$contents" "./usr/$file"
done

root=$scratch/root
dpkg-deb -x "$package" "$root"
version=$("$root/usr/$BINDIR/gyrolume" --version)
[[ $version == "gyrolume $VERSION"$'\n'"module $(realpath "$root/usr/$MODULEDIR/Gyrolume10.so") $VERSION.0" ]] ||
  fail "the packaged gyrolume --version said: $version"
echo "$(basename "$package"): Depends: $depends"
