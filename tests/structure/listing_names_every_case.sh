#!/bin/sh
# Lists the build's tests and fails on any case whose parameter printed as raw bytes.
# Usage: listing_names_every_case.sh CTEST BUILD_DIR
listing=$("$1" --test-dir "$2" -N) || { echo "cannot list the tests of $2" >&2; exit 1; }
printf '%s\n' "$listing" | grep -q 'Test *#' || { echo "the listing of $2 has no tests" >&2; exit 1; }
raw=$(printf '%s\n' "$listing" | grep -e '-byte object <')
if [ -n "$raw" ]; then
  echo "cases listed with their parameter's bytes; give the parameter's type a PrintTo that names the case:" >&2
  printf '%s\n' "$raw" >&2
  exit 1
fi
