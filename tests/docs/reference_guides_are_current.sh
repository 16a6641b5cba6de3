# docs/command-line.md and docs/limits.md are what the build writes from the command line's
# table and the budgets: a new option or limit that reaches the program reaches them too.
set -euo pipefail
source=$1 build=$2
stale=()
for guide in command-line.md limits.md; do
  [[ -f $build/docs/$guide ]] || { echo "FAILED: the build wrote no docs/$guide" >&2; exit 1; }
  if ! diff -u "$source/docs/$guide" "$build/docs/$guide"; then stale+=("docs/$guide"); fi
done
if ((${#stale[@]})); then
  echo "FAILED: ${stale[*]} differ from what the build writes;" \
    "cmake --build --preset default --target update_guides writes them" >&2
  exit 1
fi
echo "docs/command-line.md and docs/limits.md are current"
