# gyrolume(1) renders through man without a warning and names every subcommand and every
# option that the program's own --help lists, with the exit codes, environment, files, examples
# and where the guides are.
build=$1
source "$(dirname "$0")/test_support.sh"

page=$(MANWIDTH=200 man --warnings -l "$build/gyrolume.1" 2>"$scratch/warnings")
[[ ! -s $scratch/warnings ]] || fail "man warned: $(cat "$scratch/warnings")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS SUBCOMMANDS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
  grep -qx "$section" <<<"$page" || fail "no section $section"
done
# The guides, where the package installs them.
grep -q "/usr/$DOCDIR/" <<<"$page" || fail "the page does not say where the guides are"
for variable in TMPDIR NO_COLOR TERM; do
  grep -q "^ *$variable" <<<"$page" || fail "the environment does not list $variable"
done
for code in 0 1 2; do
  grep -Eq "^ +$code +[a-z]" <<<"$page" || fail "the exit status does not list $code"
done

subcommands=$("$build/gyrolume" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && /^  [a-z]/ {print $1}')
[[ -n $subcommands ]] || fail "gyrolume --help lists no subcommands"
for subcommand in $subcommands; do
  grep -q "^   $subcommand\$" <<<"$page" || fail "no subsection for $subcommand"
  section=$(sed -n "/^   $subcommand\$/,/^   [a-z]/p" <<<"$page")
  for option in $("$build/gyrolume" "$subcommand" --help | grep -oE -- '(^| |,)--?[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
    grep -qE -- "(^| )$option([ ,]|\$)" <<<"$section" || fail "gyrolume $subcommand $option is not in the manual page"
  done
done
echo "gyrolume(1) covers: $(echo $subcommands)"
