# cmake --install into a fresh prefix gives a tree that works from any folder, for any user,
# and that uses its own module, not the build tree's.
build=$1
source "$(dirname "$0")/test_support.sh"

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in "${installed_files[@]}"; do
  [[ -f $prefix/$file ]] || fail "cmake --install wrote no $file"
done
# The guides, installed as the README links them: every link of theirs resolves there too.
bash "$(dirname "$0")/../docs/links_resolve.sh" "$prefix/$DOCDIR" >/dev/null ||
  fail "a link of the installed guides leads nowhere"
# man finds the page by its name in the installed tree.
# Each output is read whole before it is searched: grep -q leaving early would end the writer by
# SIGPIPE, which pipefail counts as a failure.
page=$(MANWIDTH=100 man -M "$prefix/$MANDIR" gyrolume 2>&1)
grep -q "gyrolume capture \[options\] --output MOVIE" <<<"$page" ||
  fail "man -M $prefix/$MANDIR gyrolume does not show the page"
# Anyone may read every file and enter every folder; the program runs for anyone.
unreadable=$(find "$prefix" \( -type f ! -perm -o+r \) -o \( -type d ! -perm -o+rx \))
[[ -z $unreadable ]] || fail "not readable by everyone: $unreadable"
[[ -x $prefix/$BINDIR/gyrolume && $(stat -c %A "$prefix/$BINDIR/gyrolume") == *x ]] || fail "gyrolume is not executable by everyone"
[[ $(readelf -d "$prefix/$BINDIR/gyrolume" "$prefix/$MODULEDIR"/*) != *"$build"* ]] ||
  fail "an installed binary still looks in the build tree"
for file in "$prefix/$BINDIR/gyrolume" "$prefix/$MODULEDIR"/*; do
  ! runpath_has_current_folder "$file" || fail "$file: a RUNPATH entry for the current folder"
done

# Another user when the test can be one (as root), in a folder of its own far from the build.
chmod 755 "$scratch"
work=$scratch/work
mkdir "$work"
as_user=()
if [[ $(id -u) -eq 0 ]]; then
  chown nobody "$work"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
gyrolume=$prefix/$BINDIR/gyrolume
run() { (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" "${as_user[@]}" "$gyrolume" "$@"); }

# The release's version, and the module's own, which stays 2.0.0.0.
version=$(run --version)
module=$(realpath "$prefix/$MODULEDIR/Gyrolume10.so")
[[ $version == "gyrolume $VERSION"$'\n'"module $module 2.0.0.0" ]] || fail "gyrolume --version said: $version"
libraries=$(ldd "$gyrolume")
grep -q "libgyrolume_win32.so => $prefix/$BINDIR/../$MODULEDIR/libgyrolume_win32.so" <<<"$libraries" ||
  fail "gyrolume does not find its own libgyrolume_win32.so: $libraries"

run capture -o x.mov --columns 2 --rows 2 --size 32x24 >/dev/null 2>"$scratch/capture.err" ||
  fail "the installed gyrolume capture failed: $(cat "$scratch/capture.err")"
[[ $(run info x.mov) == *"columns 2, rows 2"* ]] || fail "gyrolume info does not see the object movie"
run view x.mov >/dev/null || fail "the installed gyrolume view failed"
# Several models by relative names into a relative folder.
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n' >"$work/chair.obj"
cp "$work/chair.obj" "$work/lamp.obj"
mkdir "$work/movies"
[[ ${#as_user[@]} -eq 0 ]] || chown nobody "$work"/*
run capture chair.obj lamp.obj -o movies/ --columns 2 --rows 2 --size 32x24 >/dev/null 2>"$scratch/batch.err" ||
  fail "the installed gyrolume capture of two models failed: $(cat "$scratch/batch.err")"
for movie in chair lamp; do
  [[ $(run info "movies/$movie.mov") == *"columns 2, rows 2"* ]] || fail "no object movie movies/$movie.mov"
done
[[ -s $work/x.html ]] || fail "gyrolume view wrote no x.html"

# Without its decoding libraries, and without its model-reading library, the tree still does all
# that needs neither; what needs one fails with one line naming the Debian package to install.
ffmpeg -v error -f lavfi -i testsrc2=size=64x48 -frames:v 4 -c:v cinepak "$work/cinepak.mov"
[[ ${#as_user[@]} -eq 0 ]] || chown nobody "$work"/*
run view cinepak.mov >/dev/null || fail "the installed gyrolume view of a Cinepak movie failed"
rm "$prefix/$MODULEDIR/libgyrolume_decoding.so" "$prefix/$MODULEDIR/libgyrolume_heif.so" "$prefix/$MODULEDIR/libgyrolume_model_reading.so"
run view x.mov -o x2.html >/dev/null || fail "gyrolume view of a Photo-JPEG movie needs the decoding library"
run capture -o y.mov --columns 2 --rows 2 --size 32x24 >/dev/null 2>&1 ||
  fail "gyrolume capture of the built-in scene needs the model-reading library"
one_line_naming() {
  local what=$1 package=$2 said
  shift 2
  if said=$(run "$@" 2>&1 >/dev/null); then fail "$what worked without its library"; fi
  [[ $(wc -l <<<"$said") -eq 1 && $said =~ $package ]] || fail "$what without its library said: $said"
}
one_line_naming "gyrolume view of a Cinepak movie" "libavcodec[0-9]+" view cinepak.mov -o cinepak2.html
one_line_naming "gyrolume capture of a model" "libassimp[0-9]+" capture chair.obj -o z.mov --columns 2 --rows 2 --size 32x24
echo "installed under $prefix: capture, info and view work from $work"
