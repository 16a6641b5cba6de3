# Every link of README.md and docs/*.md under a folder (the source tree, or an installed
# share/doc/gyrolume) that names a file of ours names one that is there, and every #anchor a
# heading of the file it points into, as GitHub spells heading anchors.
set -euo pipefail
root=$1

# The anchors of a Markdown file's headings: lower case, punctuation but hyphens dropped,
# spaces as hyphens.
anchors_of() {
  grep -E '^#{1,6} ' "$1" | sed -E 's/^#+ +//' | tr '[:upper:]' '[:lower:]' |
    sed -E 's/[^[:alnum:] _-]//g; s/ /-/g'
}

faults=()
for file in "$root/README.md" "$root"/docs/*.md; do
  [[ -f $file ]] || continue
  folder=$(dirname "$file")
  # The targets of inline links and pictures, outside fenced blocks and code spans.
  targets=$(awk '/^```/ { fenced = !fenced; next } !fenced' "$file" | sed -E 's/`[^`]*`//g' |
    grep -oE '\]\([^) ]+\)' | sed -E 's/^\]\(//; s/\)$//' || true)
  for target in $targets; do
    case $target in http://* | https://* | mailto:*) continue ;; esac
    path=${target%%#*}
    anchor=
    [[ $target == *#* ]] && anchor=${target#*#}
    linked=$file
    if [[ -n $path ]]; then
      linked=$folder/$path
      [[ -e $linked ]] || { faults+=("${file#"$root/"}: $target: no such file"); continue; }
    fi
    if [[ -n $anchor && $linked == *.md ]] && ! anchors_of "$linked" | grep -qxF -- "$anchor"; then
      faults+=("${file#"$root/"}: $target: no such heading")
    fi
  done
done
if ((${#faults[@]})); then
  printf 'FAILED: %s\n' "${faults[@]}" >&2
  exit 1
fi
echo "every link of $root/README.md and $root/docs/ resolves"
