# Runs every fenced block opened with "```sh runnable" in README.md and docs/*.md, so that the
# guides' commands cannot drift from the tool. Each file's blocks run in order, in one scratch
# folder of their own, with the build's gyrolume first on PATH and `set -euo pipefail`; the
# folder holds what the guides' examples start from: model.obj, and shoot/ with 36 photos of
# one turn.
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
mkdir -p "$fixtures/shoot"
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n' >"$fixtures/model.obj"
ffmpeg -v error -f lavfi -i testsrc2=size=160x120:rate=36 -frames:v 36 -q:v 4 "$fixtures/shoot/IMG_%04d.jpg"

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
