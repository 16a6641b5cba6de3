# The bash completion completes subcommands, options, their values, and files by extension.
build=$1
source "$(dirname "$0")/test_support.sh"

cd "$scratch"
touch chair.obj lamp.GLB notes.txt sheet.png movie.mov page.html IMG_1.JPG
mkdir models
script=$build/gyrolume.bash

# What bash offers for the words typed so far, the last being the one under completion.
complete_words() {
  bash --norc --noprofile -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
    _gyrolume
    ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' bash "$script" "$@"
}

check() {
  local expected=$1
  shift
  local got
  got=$(complete_words "$@")
  [[ $got == "$expected" ]] || fail "completing \"$*\": expected \"$expected\", got \"$got\""
}

check "capture " gyrolume ca
check "--stereo " gyrolume capture --st
check "capture convert " gyrolume c
check "chair.obj lamp.GLB models " gyrolume capture ""
check "chair.obj " gyrolume capture --force ch
check "models movie.mov " gyrolume capture -o ""
check "models sheet.png " gyrolume capture --sheet ""
check "cross parallel " gyrolume capture --stereo ""
check "jpeg png " gyrolume capture --codec ""
check "" gyrolume capture --columns ""
check "IMG_1.JPG models movie.mov sheet.png " gyrolume view ""
check "models page.html " gyrolume view movie.mov -o ""
check "models " gyrolume view movie.mov --web ""
check "IMG_1.JPG models movie.mov sheet.png " gyrolume convert ""
check "--json " gyrolume info --j
echo "bash completes subcommands, options, choices and files by extension"
