#!/usr/bin/env bash
# A catalogue of Debian's assimp test models captured on a real Slurm of one node (slurmctld,
# slurmd and munged of this test's own, on ports and in folders of its own, started and stopped
# here) and by GNU parallel, as the catalogue guide's recipes say: a job array over one list with
# --shard auto, tasks cancelled, requeued and one stopped by its time limit midway, then run
# again. Checks that every good model has exactly one whole movie, the same byte for byte as a
# capture of it alone; that the stopped capture was taken up, not started again; that nothing is
# left in TMPDIR or beside the movies; and that the reports list every model once.
#   tests/cluster/catalogue_on_slurm.sh BUILD_DIR      (as root; exit 77: skipped, with the reason)
set -euo pipefail

# The whole test is bounded: a daemon that hangs fails it rather than the run.
if [[ -z ${CATALOGUE_ON_SLURM_TIMED:-} ]]; then
  CATALOGUE_ON_SLURM_TIMED=1 exec timeout -k 20 600 "$0" "$@"
fi
build=${1:?usage: catalogue_on_slurm.sh BUILD_DIR}
build=$(cd "$build" && pwd)
gyrolume=$build/gyrolume
skip() { echo "catalogue_on_slurm: skipped: $*" >&2; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "needs root, to run slurmctld, slurmd and munged of its own"
for program in slurmctld slurmd munged sbatch scontrol squeue scancel sinfo parallel python3 ffprobe; do
  command -v "$program" >/dev/null || skip "$program is missing (Debian: slurm-wlm munge parallel python3)"
done
models=/usr/share/assimp/models
[[ -d $models ]] || models=$(dpkg -L assimp-testmodels 2>/dev/null | grep -m1 '/OBJ$' | xargs -r dirname)
[[ -n $models && -d $models ]] || skip "assimp-testmodels is not installed"
# slurmd will not start without a cgroup filesystem, which every booted machine has but a bare
# chroot or container may lack.
mountpoint -q /sys/fs/cgroup || skip "no cgroup filesystem is mounted on /sys/fs/cgroup, which slurmd needs"
[[ -x $gyrolume ]] || { echo "catalogue_on_slurm: no $gyrolume" >&2; exit 1; }

work=$(mktemp -d /tmp/gyrolume-cluster.XXXXXX)
chmod 0755 "$work"
pids=()
jobs_started=()
# The job steps of this test's Slurm: those whose environment names its configuration.
our_steps() {
  local process
  for process in /proc/[0-9]*; do
    [[ $(tr -d '\0' 2>/dev/null <"$process/cmdline") == slurmstepd* ]] || continue
    tr '\0' '\n' 2>/dev/null <"$process/environ" | grep -qx "SLURM_CONF=$work/slurm.conf" && echo "${process#/proc/}"
  done
  true
}
stop_all() {
  # Only what this test started, by its own process ids.
  if ((${#jobs_started[@]})); then
    scancel --quiet "${jobs_started[@]}" 2>/dev/null || true
    for _ in $(seq 40); do [[ -z $(squeue -h -o %i 2>/dev/null) ]] && break; sleep 0.25; done
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for _ in $(seq 40); do
    alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    ((alive)) || break
    sleep 0.25
  done
  for pid in "${pids[@]}" $(our_steps); do kill -KILL "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [[ ${keep:-0} -eq 0 ]]; then rm -rf "$work"; else echo "catalogue_on_slurm: left in $work" >&2; fi
}
trap stop_all EXIT
trap 'echo "catalogue_on_slurm: FAILED: stopped (over 10 minutes?)" >&2; keep=1; exit 1' TERM INT HUP
fail() { echo "catalogue_on_slurm: FAILED: $*" >&2; keep=1; exit 1; }

# A free TCP port of the loopback, for each daemon.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# --- the catalogue: 40 models of distinct names, with the sidecars a find lists beside them
mkdir -p "$work/models"
catalogue=$work/models.txt
python3 - "$models" "$work/models" "$catalogue" <<'PY'
import os, shutil, sys
source, target, listing = sys.argv[1:4]
formats = {".obj", ".ply", ".stl", ".dae", ".fbx", ".3ds", ".off", ".glb", ".gltf"}
chosen, names = [], set()
for folder in sorted(os.listdir(source)):
    if folder in {"invalid", "ASE", "B3D"}: continue
    path = os.path.join(source, folder)
    if not os.path.isdir(path): continue
    for name in sorted(os.listdir(path)):
        stem, extension = os.path.splitext(name)
        full = os.path.join(path, name)
        # Small files only, and each name once: a capture of one name per movie.
        if extension.lower() not in formats or stem in names or os.path.getsize(full) > 300000: continue
        names.add(stem)
        chosen.append((folder, name))
        if len(chosen) == 40: break
    if len(chosen) == 40: break
lines = []
for folder, name in chosen:
    os.makedirs(os.path.join(target, folder), exist_ok=True)
    for sibling in os.listdir(os.path.join(source, folder)):
        # The files a model names beside it (materials, textures) come along, as in a real catalogue.
        if sibling.lower().endswith((".mtl", ".png", ".jpg", ".bin")):
            shutil.copy(os.path.join(source, folder, sibling), os.path.join(target, folder, sibling))
    shutil.copy(os.path.join(source, folder, name), os.path.join(target, folder, name))
    lines.append(os.path.join(target, folder, name))
sidecars = [os.path.join(target, f, s) for f in sorted(os.listdir(target)) for s in sorted(os.listdir(os.path.join(target, f)))
            if s.lower().endswith(".mtl")][:5]
with open(listing, "w") as out:
    out.write("# the catalogue, as find lists it\r\n")
    for i, line in enumerate(lines):
        out.write(line + "\r\n")
        if i < len(sidecars): out.write(sidecars[i] + "\n\n")
PY
[[ $(grep -c . "$catalogue") -ge 40 ]] || fail "the catalogue has fewer than 40 models"
grid=(--columns 12 --rows 6 --size 160x120 --encoders 1)
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"

# --- the movies each model makes alone: what every run below must make
mkdir -p "$work/alone"
set +e
"$gyrolume" capture --models-from "$catalogue" -o "$work/alone/" "${grid[@]}" >"$work/alone.log" 2>&1
alone_code=$?
set -e
[[ $alone_code -eq 0 || $alone_code -eq 1 ]] || fail "the reference run ended with $alone_code: $(tail -3 "$work/alone.log")"
good=$(ls "$work/alone" | wc -l)
[[ $good -ge 20 ]] || fail "only $good of the models make a movie"
echo "catalogue_on_slurm: $good of 40 models make a movie alone"

# --- munge and Slurm of this test's own
key=$work/munge.key
dd if=/dev/urandom of="$key" bs=1024 count=1 status=none
chmod 0400 "$key"
mkdir -p "$work/munge" && chmod 0700 "$work/munge"
munged --foreground --force --key-file="$key" --socket="$work/munge/socket" --pid-file="$work/munge/pid" \
  --seed-file="$work/munge/seed" --log-file="$work/munge/log" >/dev/null 2>&1 & pids+=($!)
node=$(hostname -s)
conf=$work/slurm.conf
mkdir -p "$work/state" "$work/spool" "$work/logs" "$work/movies" "$work/reports"
cat >"$conf" <<CONF
ClusterName=gyrolume-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
DefMemPerCPU=500
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
MpiDefault=none
ReturnToService=2
JobRequeue=1
KillWait=10
MinJobAge=300
InactiveLimit=0
NodeName=$node NodeAddr=127.0.0.1 CPUs=4 RealMemory=4000 State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$conf
slurmctld -D -i -f "$conf" >"$work/slurmctld.out" 2>&1 & pids+=($!)
slurmd -D -f "$conf" -N "$node" >"$work/slurmd.out" 2>&1 & pids+=($!)
for _ in $(seq 60); do
  sinfo -h -o %T 2>/dev/null | grep -q idle && break
  sleep 0.5
done
sinfo -h -o %T | grep -q idle || fail "the node never came up: $(tail -n 5 "$work/slurmd.out" "$work/slurmd.log" "$work/slurmctld.out" "$work/slurmctld.log" 2>&1)"

# --- the job array: eight shards of one list, cancelled and requeued midway
command="$gyrolume capture --models-from $catalogue --shard auto --skip-existing -o $work/movies/ ${grid[*]} --report $work/reports/\$SLURM_ARRAY_TASK_ID.json"
# Slow enough that the tasks are still at work when they are cancelled.
array=$(sbatch --parsable --array=0-7 --requeue --export=ALL,GYROLUME_THREADS=0 -o "$work/logs/%A_%a.out" \
  --wrap "$command") || fail "sbatch refused the array"
jobs_started+=("$array")
# The single-view time limit: a capture long enough for one minute of Slurm's to stop it midway.
slow_list=$work/slow.txt
echo "$models/OBJ/box.obj" >"$slow_list"
slow_command="$gyrolume capture --models-from $slow_list -o $work/slow/ --size 1600x1200 --columns 48 --rows 25 --encoders 1"
mkdir -p "$work/slow"
limited=$(sbatch --parsable --time=1 --export=ALL,GYROLUME_THREADS=0 -o "$work/logs/limited.out" --wrap "$slow_command") ||
  fail "sbatch refused the time-limited job"
jobs_started+=("$limited")
# Midway: one task requeued (SIGTERM, then run again by Slurm), one cancelled (and submitted again),
# each once it is at its second model.
at_second_model() {
  for _ in $(seq 400); do
    grep -qs "model 2 of" "$work/logs/${array}_$1.out" && return 0
    sleep 0.05
  done
  fail "task $1 never reached its second model: $(tail -3 "$work/logs/${array}_$1.out" 2>&1)"
}
at_second_model 1
scontrol requeue "${array}_1" 2>/dev/null || fail "scontrol requeue refused"
# A requeued task waits a while before it may start again (BeginTime); here, at once.
for _ in $(seq 80); do
  if [[ $(squeue -h -j "${array}_1" -o %r 2>/dev/null) == BeginTime ]]; then
    scontrol update JobId="${array}_1" StartTime=now && break
  fi
  sleep 0.25
done
at_second_model 2
# Slurm may answer that a step of it cannot be altered, having signalled the rest.
scancel --signal=TERM --full "${array}_2" 2>/dev/null || true
sleep 1
again=$(sbatch --parsable --array=2 --export=ALL,GYROLUME_THREADS=0 -o "$work/logs/%A_%a.again.out" --wrap "$command")
jobs_started+=("$again")
wait_for() {
  for _ in $(seq 1200); do
    [[ -z $(squeue -h -j "$1" -o %i 2>/dev/null) ]] && return 0
    sleep 0.25
  done
  fail "job $1 never ended"
}
wait_for "$array"
wait_for "$again"
# Reruns converge: the whole array again takes up what is left and leaves what is done.
rerun=$(sbatch --parsable --array=0-7 --export=ALL -o "$work/logs/%A_%a.rerun.out" --wrap "$command")
jobs_started+=("$rerun")
wait_for "$rerun"

# --- GNU parallel: the same list in four shards, one killed midway, --resume-failed after
mkdir -p "$work/parallel"
set +e
timeout -s TERM 1 parallel --joblog "$work/parallel.log" "$gyrolume" capture --models-from "$catalogue" --shard {}/4 \
  --skip-existing -o "$work/parallel/" "${grid[@]}" ::: 0 1 2 3 >/dev/null 2>&1
parallel --joblog "$work/parallel.log" --resume-failed "$gyrolume" capture --models-from "$catalogue" --shard {}/4 \
  --skip-existing -o "$work/parallel/" "${grid[@]}" ::: 0 1 2 3 >"$work/parallel.out" 2>&1
set -e

# --- the time-limited capture, stopped midway and taken up by the same command
wait_for "$limited"
# Slurm may list the job as ended while its capture still finishes the view under way and says
# where the views are kept: the capture's own process is waited for too.
for _ in $(seq 240); do
  pgrep -f -- "--models-from $slow_list" >/dev/null || break
  sleep 0.25
done
pgrep -f -- "--models-from $slow_list" >/dev/null && fail "the time-limited capture never ended"
grep -q "DUE TO TIME LIMIT" "$work/logs/limited.out" || fail "the time limit did not stop the capture: $(tail -3 "$work/logs/limited.out")"
grep -q "views rendered are kept" "$work/logs/limited.out" || fail "the stopped capture kept no views: $(tail -5 "$work/logs/limited.out")"
$slow_command >"$work/slow-again.log" 2>&1 || fail "the capture taken up failed: $(tail -3 "$work/slow-again.log")"
grep -q "taking up the" "$work/slow-again.log" || fail "the capture started again rather than take up the views kept"
# Whole: every view there, as ffprobe reads it and as a rerun's check of the movie finds it (that a
# capture taken up is the same byte for byte as one made at once, the end-to-end tests show).
frames=$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$work/slow/box.mov")
[[ $frames == 1200 ]] || fail "the capture taken up holds $frames frames, not 1200"
$slow_command --skip-existing 2>&1 | grep -q "captured before, left as it is" || fail "a rerun does not find the movie whole"

# --- checks
for folder in movies parallel; do
  diff <(ls -A "$work/$folder") <(ls -A "$work/alone") >/dev/null ||
    fail "$folder: not the movies made alone: $(diff <(ls -A "$work/$folder") <(ls -A "$work/alone") | head -5)"
  for movie in "$work/alone"/*; do
    cmp -s "$movie" "$work/$folder/${movie##*/}" || fail "$folder/${movie##*/} differs from the movie made alone"
  done
done
[[ -z $(ls -A "$TMPDIR") ]] || fail "left in TMPDIR: $(ls -A "$TMPDIR")"
[[ -z $(ls -A "$work/slow" | grep -v '^box.mov$') ]] || fail "left beside the time-limited movie: $(ls -A "$work/slow")"
python3 - "$work/reports" "$catalogue" <<'PY' || fail "the reports do not list every model once"
import json, os, sys
reports, listing = sys.argv[1:3]
models = [line.strip() for line in open(listing) if line.strip() and not line.startswith("#") and not line.strip().endswith(".mtl")]
seen = []
for name in sorted(os.listdir(reports)):
    assert name.endswith(".json"), name  # nothing half written left beside them
    report = json.load(open(os.path.join(reports, name)))
    assert report["stopped_by"] is None, name
    for entry in report["models"]:
        seen.append(entry["model"])
        assert entry["outcome"] in ("captured", "skipped", "bad"), entry
        assert (entry["movie"] is None) == (entry["outcome"] == "bad"), entry
assert sorted(seen) == sorted(models), (len(seen), len(models))
PY
echo "catalogue_on_slurm: passed: $good movies, each once and whole, by Slurm and by GNU parallel; the time-limited capture taken up"
