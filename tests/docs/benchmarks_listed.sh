# Every benchmark under bench/ (a script without an extension; the files with one are its
# helpers) has its row in the table of docs/benchmarks.md, with its command and its last run.
set -euo pipefail
source=$1
missing=()
for script in "$source"/bench/*; do
  name=$(basename "$script")
  [[ -f $script && -x $script && $name != *.* ]] || continue
  grep -qE "^\| [^|]+ \| \`(sudo )?bench/$name( [^\`]*)?\`" "$source/docs/benchmarks.md" || missing+=("bench/$name")
done
if ((${#missing[@]})); then
  echo "FAILED: docs/benchmarks.md has no row for ${missing[*]}" >&2
  exit 1
fi
echo "docs/benchmarks.md lists every benchmark"
