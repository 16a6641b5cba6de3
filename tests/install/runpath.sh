# No program or library of the build has an empty entry in its RUNPATH (nor a "." one): the
# loader reads either as the current folder, where anyone may have put a libturbojpeg.so.0.
build=$1
source "$(dirname "$0")/test_support.sh"

checked=0
while IFS= read -r -d '' file; do
  [[ $(head -c 4 "$file") == $'\x7fELF' ]] || continue
  checked=$((checked + 1))
  ! runpath_has_current_folder "$file" || fail "$file: $(readelf -d "$file" | grep RUNPATH): an entry for the current folder"
done < <(find "$build" -maxdepth 1 -type f -print0)
[[ $checked -ge 5 ]] || fail "found only $checked programs and libraries in $build"
