# Shared by the installation tests: failing with a message, and a scratch folder removed at exit.
set -euo pipefail

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The files every installation holds, relative to its prefix.
installed_files=("$BINDIR/gyrolume" "$MODULEDIR/Gyrolume10.so" "$MODULEDIR/libgyrolume_win32.so"
  "$MODULEDIR/libgyrolume_decoding.so" "$MODULEDIR/libgyrolume_heif.so" "$MODULEDIR/libgyrolume_model_reading.so" "$MODULEDIR/gyrolume-model-reader" "$MANDIR/man1/gyrolume.1.gz" "$DATADIR/bash-completion/completions/gyrolume" "$DOCDIR/README.md"
  "$DOCDIR/docs/capture.md" "$DOCDIR/docs/player.md" "$DOCDIR/docs/command-line.md" "$DOCDIR/docs/limits.md"
  "$DOCDIR/docs/viewer.png")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Fails unless the text contains the expected text.
expect_in() {
  local what=$1 text=$2 expected=$3
  [[ $text == *"$expected"* ]] || fail "$what: expected \"$expected\" in:"$'\n'"$text"
}

# Whether the ELF file's RUNPATH has an empty entry or ".", which the loader reads as the current folder.
runpath_has_current_folder() {
  local runpath
  runpath=$(readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
  [[ -n $runpath ]] || return 1
  [[ :$runpath: == *::* || :$runpath: == *:.:* ]]
}
