# Runs every fenced block opened with "```sh runnable" in README.md and docs/*.md, so that the
# guides' commands cannot drift from the tool. Each file's blocks run in order, in one scratch
# folder of their own, with the build's gyrolume first on PATH and `set -euo pipefail`; the
# folder holds what the guides' examples start from: models (model.obj, and chair.obj, lamp.ply
# and vase.stl for a batch), models/ with four models and a note beside them for a catalogue,
# shoot/ with 36 photos of one turn and arm/ with 72 of three.
set -euo pipefail
source=$(realpath "$1") build=$(realpath "$2")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
ln -s "$build/gyrolume" "$scratch/bin/gyrolume"

# Each block as a file of its own, named FILE.LINE.sh after the line of its opening fence.
blocks=$scratch/blocks
mkdir "$blocks"
for file in "$source/README.md" "$source"/docs/*.md; do
  name=${file#"$source/"}
  awk -v out="$blocks/${name//\//_}" '
    /^```sh runnable[ \t]*$/ { inside = 1; path = sprintf("%s.%06d.sh", out, NR); printf "" > path; next }
    /^```/ && inside { inside = 0; close(path); next }
    inside { print >> path }
    END { if (inside) { print FILENAME ": a runnable block is not closed" > "/dev/stderr"; exit 1 } }
  ' "$file"
done
[[ -n $(find "$blocks" -name 'README.md.*') ]] || { echo "FAILED: README.md has no runnable block" >&2; exit 1; }

# What the examples start from.
fixtures=$scratch/fixtures
mkdir -p "$fixtures/shoot" "$fixtures/arm"
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n' >"$fixtures/model.obj"
cp "$fixtures/model.obj" "$fixtures/chair.obj"
mkdir "$fixtures/models"
for name in chair lamp table vase; do cp "$fixtures/model.obj" "$fixtures/models/$name.obj"; done
echo 'Four models of one catalogue.' >"$fixtures/models/README.txt"
printf 'ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n%s\n%s\n' \
  'element face 4' 'property list uchar int vertex_indices' >"$fixtures/lamp.ply"
printf 'end_header\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n' >>"$fixtures/lamp.ply"
{
  echo 'solid vase'
  for face in '0 0 0;0 1 0;1 0 0' '0 0 0;1 0 0;0 0 1' '0 0 0;0 0 1;0 1 0' '1 0 0;0 1 0;0 0 1'; do
    IFS=';' read -r a b c <<<"$face"
    printf 'facet normal 0 0 0\nouter loop\nvertex %s\nvertex %s\nvertex %s\nendloop\nendfacet\n' "$a" "$b" "$c"
  done
  echo 'endsolid vase'
} >"$fixtures/vase.stl"
ffmpeg -v error -f lavfi -i testsrc2=size=160x120:rate=36 -frames:v 36 -q:v 4 "$fixtures/shoot/IMG_%04d.jpg"
ffmpeg -v error -f lavfi -i testsrc2=size=160x120:rate=72 -frames:v 72 -q:v 4 "$fixtures/arm/IMG_%04d.jpg"

failed=0 ran=0
for document in $(find "$blocks" -name '*.sh' | sed 's/\.[0-9]*\.sh$//' | sort -u); do
  work=$scratch/work/$(basename "$document")
  mkdir -p "$work"
  cp -r "$fixtures/." "$work"
  for block in $(ls "$document".*.sh | sort); do
    where=$(basename "$block" .sh)
    where="${where%.*}:$((10#${where##*.}))"
    where=${where/_/\/}
    ran=$((ran + 1))
    if ! (cd "$work" && PATH="$scratch/bin:$PATH" bash -euo pipefail "$block") >"$scratch/out" 2>&1 </dev/null; then
      echo "FAILED: the block at $where:" >&2
      sed 's/^/  /' "$block" >&2
      echo "said:" >&2
      sed 's/^/  /' "$scratch/out" >&2
      failed=1
    fi
  done
done
((failed == 0)) || exit 1
echo "ran $ran runnable blocks"
