#!/usr/bin/env bash
# Whole captures by the Windows module under Wine, on a virtual display of their own, with the
# system's save dialog and a real progress window; where a native capture of the same grid
# says what must come out, it runs too and the two are compared.
#
#   capture_under_wine.sh SCENARIO WIN32_BUILD NATIVE_BUILD
#
# Xvfb picks a free display itself; the display and the prefix's Wine processes are stopped
# on every way out, and every Wine step is bounded in time.
set -euo pipefail
scenario=$1 win32_build=$2 native_build=$3

scratch=$(mktemp -d /tmp/capture_under_wine.XXXXXX)
xvfb_pid=
cleanup() {
  timeout 30 wineserver -k 2>/dev/null || true
  [[ -n $xvfb_pid ]] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_line() {  # REPORT LINE: the report has exactly this line
  grep -qxF -- "$2" "$1" || fail "$(basename "$1") lacks \"$2\""
}

start_display() {
  command -v Xvfb >/dev/null || { echo "no Xvfb: install the xvfb package" >&2; exit 1; }
  # Bounded by itself too, should this script be killed before it can stop it.
  timeout 290 Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s $scratch/display ]] && break; sleep 0.1; done
  [[ -s $scratch/display ]] || { cat "$scratch/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$scratch/display")"
}

windows_path() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }

# wine_capture REPORT OUTPUT ACTION ROWS COLUMNS [FLAGS...]: the Windows host, with OUTPUT a
# path of this machine that the user types as Wine names it.
wine_capture() {
  local report=$1 output=$2; shift 2
  # Windows ends its printed lines with CR LF.
  (cd "$win32_build" && timeout 120 wine capture_host.exe Gyrolume10.dll "$(windows_path "$output")" "$@") \
    >"$report.crlf" 2>"$report.err" || { cat "$report.err" >&2; fail "the Windows capture ($*) failed"; }
  tr -d '\r' <"$report.crlf" >"$report"
}

native_capture() {
  local report=$1 output=$2; shift 2
  [[ -x $native_build/capture_host ]] || { echo "no $native_build/capture_host: build the default preset first" >&2; exit 1; }
  mkdir -p "$scratch/native-temp"
  TMPDIR="$scratch/native-temp" timeout 120 "$native_build/capture_host" "$native_build/Gyrolume10.so" "$output" "$@" \
    >"$report" 2>"$report.err" || { cat "$report.err" >&2; fail "the native capture ($*) failed"; }
}

frame_digests() { ffmpeg -v error -i "$1" -map 0:v -pix_fmt rgb24 -f framemd5 - | grep -v '^#'; }
frame_count() { frame_digests "$1" | wc -l; }
titles() { grep '^title: ' "$1" || true; }

# The data of the first user data item of a type (NAVG, ctyp) as hex bytes, found in the file
# as bytes rather than through any parser of ours.
item_bytes() {
  local offset
  offset=$(LC_ALL=C grep -obUa "$2" "$1" | head -1 | cut -d: -f1)
  [[ -n $offset ]] || return 0
  od -An -tx1 -v -j $((offset + 4)) -N "$3" "$1" | tr -s ' \n' ' '
}

# What a Windows capture that succeeded must show: the temporary movie made in the folder
# that GetTempPathA answered inside the prefix, and gone afterwards; no stray files.
expect_clean_success() {
  local report=$1 folder movie
  folder=$(sed -n 's/^temporary folder: //p' "$report")
  movie=$(sed -n 's/^temporary movie: //p' "$report")
  [[ $folder == 'C:\'* ]] || fail "the temporary folder $folder is not on the prefix's drive C:"
  [[ $movie == "$folder"?* && ${movie#"$folder"} != *'\'* ]] || fail "the temporary movie $movie is not in $folder"
  expect_line "$report" "temporary movie kept: no"
  expect_line "$report" "output: written"
  grep -q '^new file: ' "$report" && fail "files left behind: $(grep '^new file: ' "$report")"
  return 0
}

# What a run that ended without capturing must show: nothing made, nothing changed.
expect_nothing_done() {
  local report=$1 output_state=$2
  expect_line "$report" "dialog shown: yes"
  expect_line "$report" "temporary movie: none"
  expect_line "$report" "frames: 0"
  expect_line "$report" "output: $output_state"
  grep -q '^new file: ' "$report" && fail "files left behind: $(grep '^new file: ' "$report")"
  grep -q '^title: ' "$report" && fail "a progress window was shown"
  return 0
}

# Both captures of one grid: the same record bytes, the same frames, the same titles (the
# first, then one for each view that was not cancelled).
compare_with_native() {
  local native=$1 windows=$2 frames=$3 title_count=$4
  for item in "NAVG 48" "ctyp 4"; do
    set -- $item
    local a b
    a=$(item_bytes "$scratch/native.mov" "$1" "$2")
    b=$(item_bytes "$scratch/windows.mov" "$1" "$2")
    [[ -n $a ]] || fail "the native movie has no $1 item"
    [[ $a == "$b" ]] || fail "$1 differs: native $a, Windows $b"
  done
  [[ $(frame_count "$scratch/native.mov") == "$frames" ]] || fail "the native movie does not have $frames frames"
  diff <(frame_digests "$scratch/native.mov") <(frame_digests "$scratch/windows.mov") >&2 ||
    fail "the decoded frames differ"
  # The whole reports, the progress window's titles among them, but for where the files were.
  diff <(grep -v '^temporary \(folder\|movie\):' "$native") <(grep -v '^temporary \(folder\|movie\):' "$windows") >&2 ||
    fail "the Windows capture did not go as the native one"
  expect_line "$windows" "frames: $frames"
  [[ $(titles "$windows" | wc -l) == "$title_count" ]] || fail "not $title_count titles"
}

# cancel_at VIEW: the user cancels in the progress window while that view renders.
cancel_at() {
  native_capture "$scratch/native.txt" "$scratch/native.mov" save 3 4 --cancel-at "$1"
  wine_capture "$scratch/windows.txt" "$scratch/windows.mov" save 3 4 --cancel-at "$1"
  expect_clean_success "$scratch/windows.txt"
  # That many frames, with the full grid of 3 rows and 4 columns in the record.
  compare_with_native "$scratch/native.txt" "$scratch/windows.txt" "$1" "$1"
  local navg
  navg=$(item_bytes "$scratch/windows.mov" NAVG 48)
  [[ $navg == " 00 01 00 04 00 03 "* ]] || fail "the record names not the full grid: $navg"
}

start_display
case $scenario in
  same_as_native)
    native_capture "$scratch/native.txt" "$scratch/native.mov" save 3 4
    wine_capture "$scratch/windows.txt" "$scratch/windows.mov" save 3 4
    expect_clean_success "$scratch/windows.txt"
    expect_line "$scratch/windows.txt" "asked to replace: no"
    compare_with_native "$scratch/native.txt" "$scratch/windows.txt" 12 13
    ;;
  stereo_light_follows)
    # Stereo pairs copied pixel by pixel through the host's image, and the light turned.
    native_capture "$scratch/native.txt" "$scratch/native.mov" save 2 3 --stereo --light-follows
    wine_capture "$scratch/windows.txt" "$scratch/windows.mov" save 2 3 --stereo --light-follows
    expect_clean_success "$scratch/windows.txt"
    compare_with_native "$scratch/native.txt" "$scratch/windows.txt" 6 7
    [[ $(ffprobe -v error -select_streams v -show_entries stream=width -of csv=p=0 "$scratch/windows.mov") == 128 ]] ||
      fail "the stereo frames are not two views wide"
    ;;
  cancel_in_progress) cancel_at 5 ;;
  cancel_at_first_view) cancel_at 1 ;;
  jpeg_frames)
    # Another encoder than the native one's, so near the lossless frames rather than equal.
    native_capture "$scratch/native.txt" "$scratch/native.mov" save 2 3
    wine_capture "$scratch/windows.txt" "$scratch/windows.mov" save 2 3 --jpeg
    expect_clean_success "$scratch/windows.txt"
    [[ $(ffprobe -v error -select_streams v -show_entries stream=codec_name -of csv=p=0 "$scratch/windows.mov") == mjpeg ]] ||
      fail "the frames are not Photo-JPEG"
    [[ $(frame_count "$scratch/windows.mov") == 6 ]] || fail "the JPEG movie does not have 6 frames"
    psnr=$(ffmpeg -v info -i "$scratch/native.mov" -i "$scratch/windows.mov" -lavfi psnr -f null - 2>&1 |
      sed -n 's/.*PSNR.* average:\([0-9.]*\).*/\1/p')
    [[ -n $psnr && ${psnr%.*} -ge 30 ]] || fail "the JPEG frames are far from the lossless ones (PSNR ${psnr:-unknown} dB)"
    ;;
  cancel_save_dialog)
    wine_capture "$scratch/windows.txt" "$scratch/windows.mov" cancel 3 4
    expect_nothing_done "$scratch/windows.txt" absent
    ;;
  replace_existing)
    printf 'not a movie yet\n' >"$scratch/existing.mov"
    wine_capture "$scratch/declined.txt" "$scratch/existing.mov" keep 2 3
    expect_line "$scratch/declined.txt" "asked to replace: yes"
    expect_nothing_done "$scratch/declined.txt" unchanged
    wine_capture "$scratch/agreed.txt" "$scratch/existing.mov" save 2 3
    expect_line "$scratch/agreed.txt" "asked to replace: yes"
    expect_clean_success "$scratch/agreed.txt"
    [[ $(frame_count "$scratch/existing.mov") == 6 ]] || fail "the replaced file is not the 6-frame movie"
    ;;
  failed_conversion)
    mkdir "$scratch/vanishing"
    wine_capture "$scratch/windows.txt" "$scratch/vanishing/windows.mov" save 2 2 --remove-output-folder
    expect_line "$scratch/windows.txt" "frames: 4"
    expect_line "$scratch/windows.txt" "temporary movie kept: yes"
    expect_line "$scratch/windows.txt" "output: absent"
    # The views are still there, in the prefix's temporary folder, for the user to recover.
    kept=$(sed -n 's/^temporary movie: C:\\//p' "$scratch/windows.txt")
    kept=$WINEPREFIX/drive_c/${kept//\\//}
    [[ $(frame_count "$kept") == 4 ]] || fail "no movie of the 4 views at $kept"
    rm -f "$kept"
    ;;
  long_paths)
    # A folder deep enough that the name takes the path to 259 and to 260 bytes as Wine names it.
    folder=$scratch
    while (($(windows_path "$folder" | wc -c) < 200)); do folder+=/$(printf 'd%.0s' {1..30}); done
    mkdir -p "$folder"
    for length in 259 260; do
      name_length=$((length - $(windows_path "$folder/" | wc -c)))
      output="$folder/$(printf 'x%.0s' $(seq 1 $((name_length - 4)))).mov"
      [[ $(windows_path "$output" | wc -c) == "$length" ]] || { echo "made a path of the wrong length" >&2; exit 1; }
      wine_capture "$scratch/path$length.txt" "$output" save 2 2
    done
    expect_clean_success "$scratch/path259.txt"
    expect_line "$scratch/path259.txt" "frames: 4"
    [[ $(frame_count "$folder/$(sed -n 's/^temporary movie: .*\\//p' "$scratch/path259.txt")") == 4 ]] ||
      fail "the movie at the 259-byte path is not the 4-frame movie"
    expect_nothing_done "$scratch/path260.txt" absent
    ;;
  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
((failures == 0)) || exit 1
echo "$scenario: passed"
