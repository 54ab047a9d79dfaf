#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Cuts the power of U-Boot for QEMU x86-64, or with --arch aarch64 for QEMU's
# arm64 virt machine, while the driver stages capsules, then boots again and
# retrieves. The test consumer PowerCutConsumer.efi (booted as
# \EFI\BOOT\BOOTX64.EFI, on AArch64 BOOTAA64.EFI) plays one part of a story per
# boot and marks every driver call on the serial port; the host kills QEMU by
# its pid once the consumer has stopped the CPU, either after a call or at an
# instant inside SaveCapsules or RequestCommit (a one-shot timer counted in the
# virtual time of -icount: the local APIC timer on x86-64, the architected
# timer on AArch64). The disk uses cache=directsync, so every write QEMU
# acknowledged is in the image when it dies.
#
# Each story (uboot_rig/power_cut_consumer/cut_stories.h, which the host
# helper rig-tables prints) runs from one fresh disk: an earlier boot commits
# the story's previous set where it has one; a clean run of the boot at risk
# measures its calls and the rewrites of U-Boot's variable file; then every
# cut starts again from the disk the earlier boot left. After a cut the retrieval boot must hand out exactly the
# last set committed before it, or, while a save or commit was under way,
# that set, the one being committed, or nothing, with the record used up.
# Anything else, other bytes, a record left behind, a hang, a boot at risk
# stopped by another interrupt or exception than the timer's, counts as wrong.
#
# Usage: uboot_rig/power_cut_test.sh [--long] [--arch x86_64|aarch64] [BUILD_DIR]
#   --long cuts at 24 instants inside each SaveCapsules and RequestCommit
#   instead of 3. BUILD_DIR (build/firmware, for aarch64 build/firmware-aarch64)
#   holds the driver and the consumer.
#   POWER_CUT_JOBS sets how many emulators run at once (6, or fewer CPUs).
# Disks, serial logs and verdicts stay in BUILD_DIR/power-cuts/STORY/. On
# aarch64 every story's line begins with "aarch64". The last line reads
# "N cuts: a previous, b new, c refused, d wrong"; the exit status is 0 only
# when d is 0.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh
source uboot_rig/rig.sh

instants=3
if [ "${1:-}" = --long ]; then
  instants=24
  shift
fi
select_architecture_option "$@"
shift "$option_words"
[ $# -le 1 ] || usage_error "one build folder at most"
[[ ${1:-} != -* ]] || usage_error "unknown option $1"
build=${1:-$default_build}
work=$build/power-cuts
jobs=${POWER_CUT_JOBS:-$(($(nproc) < 6 ? $(nproc) : 6))}
boot_limit=30  # seconds; a boot takes about one

esp_offset=$((first_sector * 512))
disk_cache=directsync
# The consumer stops the CPU at a cut, and the host then kills QEMU.
stopped='^(HALT|CUT )'

# --- Disks and boots ---------------------------------------------------------

# The hook of make_disks: the consumer and the driver, nothing else.
put_boot_files() { put_consumer "$1" PowerCutConsumer.efi; }  # put_boot_files VOLUME

# The boots that follow run on IMAGE alone.
use_disk() {  # use_disk IMAGE
  machine=$qemu_machine console_input= drive_options=()
  attach_disk "$1" off virtio 0
}

# Boots the disk of use_disk with the consumer's PLAN as boot NAME, until
# QEMU exits or the consumer stops the CPU for a cut.
boot_with_plan() {  # boot_with_plan NAME PLAN [QEMU OPTION...]
  local name=$1 plan=$2
  shift 2
  boot "$name" "$stopped" -fw_cfg "name=opt/capsule-cut-plan,string=$plan" "$@"
}

consumer_lines() { tr -d '\r' <"$1" | sed -n '/^CapsuleFileStore power-cut consumer$/,$p'; }  # consumer_lines LOG

# Writes of the disk that reach the first cluster of U-Boot's variable file,
# from a trace of QEMU's block writes: one per rewrite of the file.
variable_file_rewrites() {  # variable_file_rewrites IMAGE TRACE
  local image=$1 trace=$2 cluster offset
  cluster=$(mshowfat -i "$image@@$esp_offset" ::/ubootefi.var 2>/dev/null | sed -n 's/.*<\([0-9]*\).*/\1/p')
  if [ -z "$cluster" ]; then
    echo 0
    return
  fi
  offset=$("$fat_cluster_offset" "$image" "$esp_offset" "$cluster")
  awk -v at="$offset" '/blk_co_pwritev/ {
      for (i = 1; i < NF; i++) { if ($i == "offset") start = $(i + 1); if ($i == "bytes") size = $(i + 1) }
      if (start <= at && at < start + size) n++
    } END { print n + 0 }' "$trace"
}

# --- Verdicts ----------------------------------------------------------------

# Reads a clean run of the boot at risk: committed_before and, for every
# call n, call_names[n], call_sets[n] and call_ticks[n].
read_calibration() {  # read_calibration LOG
  local lines
  lines=$(consumer_lines "$1")
  committed_before=$(sed -n 's/^STORY committed before: //p' <<<"$lines")
  call_names=() call_sets=() call_ticks=()
  local kind number name rest
  while read -r kind number name rest; do
    if [ "$kind" = CALL ]; then
      call_names[$number]=$name
      call_sets[$number]=$rest
    else
      call_ticks[$number]=${rest##* }
    fi
  done < <(grep -E '^(CALL|DONE) ' <<<"$lines")
}

# The outcomes a retrieval may give after a cut after call CALL, or inside it
# when INSIDE is yes: the set of the last commit that returned ("none" for
# none); while a save or a commit is under way, also the set being committed
# and a refusal.
allowed_outcomes() {  # allowed_outcomes CALL INSIDE
  local cut=$1 inside=$2 last=$committed_before busy=false being= number
  for ((number = 1; number <= cut; number++)); do
    local name=${call_names[$number]}
    if [ "$number" -eq "$cut" ] && [ "$inside" = yes ]; then
      [ "$name" != SaveCapsules ] || busy=true
      [ "$name" != RequestCommit ] || { busy=true; being=${call_sets[$number]}; }
    elif [ "$name" = SaveCapsules ]; then
      busy=true
    elif [ "$name" = RequestCommit ]; then
      last=${call_sets[$number]}
      busy=false
    fi
  done
  local allowed=()
  [ "$last" = none ] || allowed+=("$last")
  [ -z "$being" ] || allowed+=("$being")
  [ "$busy" = false ] && [ "$last" != none ] || allowed+=(refused)
  echo "${allowed[*]}"
}

# One cut: from the earlier boot's disk, the boot at risk stopped as PLAN
# says, then the retrieval. Writes "OUTCOME detail" to DIR/verdict, OUTCOME
# being previous, new, refused or wrong.
run_cut() {  # run_cut STORY_DIR NAME CALL [TICKS]
  local story_dir=$1 story=$2 call=$3 ticks=${4:-} scenario=$2
  local dir=$story_dir/cut-$call${ticks:+-$ticks}
  mkdir -p "$dir"
  cp --sparse=always "$story_dir/earlier.img" "$dir/disk.img"
  use_disk "$dir/disk.img"
  boot_with_plan at-risk "$story at-risk $call $ticks"
  local stop inside=no
  stop=$(consumer_lines "$dir/at-risk.log" | grep -E "$stopped" | head -n 1 || true)
  if [ "${boot_end[at-risk]}" != stopped ]; then
    echo "wrong the boot at risk ended ${boot_end[at-risk]} without the cut" >"$dir/verdict"
    return
  fi
  if [ "$stop" != HALT ] && [ "$stop" != "CUT timer" ]; then
    echo "wrong the boot at risk in call $call stopped at $stop, not at the cut" >"$dir/verdict"
    return
  fi
  [ "$stop" = HALT ] || inside=yes
  cp --sparse=always "$dir/disk.img" "$dir/after-cut.img"
  note_damage "$dir"
  boot_with_plan retrieval "$story retrieval"
  local lines outcome record allowed
  lines=$(consumer_lines "$dir/retrieval.log")
  outcome=$(sed -n 's/^OUTCOME //p' <<<"$lines")
  record=$(sed -n 's/^RECORD //p' <<<"$lines")
  allowed=$(allowed_outcomes "$call" "$inside")
  local word=${outcome%% *} where="${stop,,} in call $call (${call_names[$call]})"
  [ "$inside" = yes ] || where="after call $call (${call_names[$call]})"
  if [ "${boot_end[retrieval]}" != exited ] || [ -z "$outcome" ]; then
    echo "wrong $where: the retrieval ended ${boot_end[retrieval]} without an outcome" >"$dir/verdict"
  elif [ "$record" != gone ]; then
    echo "wrong $where: $outcome, and the record is left" >"$dir/verdict"
  elif [[ " $allowed " != *" $word "* ]]; then
    echo "wrong $where: $outcome where only ${allowed// / or } may be" >"$dir/verdict"
  else
    echo "$word $where: $outcome" >"$dir/verdict"
  fi
}

# What a cut left of U-Boot's variable file and of the FAT on DIR/after-cut.img,
# in DIR/damage: "variables sound|absent|unreadable" and "fat clean|damaged: WHAT".
note_damage() {  # note_damage DIR
  local dir=$1 variables=sound status=0
  if ! mcopy -n -i "$dir/after-cut.img@@$esp_offset" ::/ubootefi.var "$dir/ubootefi.var" 2>/dev/null; then
    variables=absent
  else
    "$uboot_variable" "$dir/ubootefi.var" CapsuleUpdateDataHDD /dev/null 2>/dev/null || status=$?
    [ "$status" -ne 1 ] || variables=unreadable
  fi
  dd if="$dir/after-cut.img" of="$dir/esp.img" bs=1K skip=$((esp_offset / 1024)) count="$partition_kib" status=none
  local report fat=clean
  if ! report=$(fsck.fat -n "$dir/esp.img" 2>&1); then
    # fsck.fat's findings without its banner, summary and blank lines.
    fat="damaged: $(grep -vE '^(fsck.fat|Leaving|  Using|.*: [0-9]+ files)|^$' <<<"$report" | paste -sd ';')"
  fi
  rm -f "$dir/esp.img"
  printf 'variables %s\nfat %s\n' "$variables" "$fat" >"$dir/damage"
}

# --- Stories -----------------------------------------------------------------

# The earlier boot and the clean run of the boot at risk; fails when either
# does not get through every call or the full story does not hand out its
# new set.
calibrate_story() {  # calibrate_story NAME
  local story=$1 dir=$work/$1 scenario=$1
  rm -rf "$dir"
  mkdir -p "$dir"
  make_disks esp
  mv "$dir/disk0.img" "$dir/earlier.img"
  use_disk "$dir/earlier.img"
  boot_with_plan earlier "$story earlier" -trace enable=blk_co_pwritev -D "$dir/earlier.trace"
  cp --sparse=always "$dir/earlier.img" "$dir/clean.img"
  use_disk "$dir/clean.img"
  boot_with_plan clean "$story at-risk" -trace enable=blk_co_pwritev -D "$dir/clean.trace"
  local rewrites
  rewrites="$(variable_file_rewrites "$dir/earlier.img" "$dir/earlier.trace")"
  rewrites+=" $(variable_file_rewrites "$dir/clean.img" "$dir/clean.trace")"
  boot_with_plan clean-retrieval "$story retrieval"
  local failures
  failures=$({ consumer_lines "$dir/earlier.log"; consumer_lines "$dir/clean.log"; } |
             grep -E '^DONE ' | grep -vc ' EFI_SUCCESS ' || true)
  if ! consumer_lines "$dir/clean.log" | grep -q '^END$' || [ "$failures" -ne 0 ] ||
     ! consumer_lines "$dir/clean-retrieval.log" | grep -q '^OUTCOME new$'; then
    echo "$story: the clean run failed; logs in $dir/" >&2
    return 1
  fi
  echo "$rewrites" >"$dir/rewrites"
}

# The cuts of a story, one a line: "CALL" for after each call, "CALL TICKS"
# for the instants inside each SaveCapsules and RequestCommit.
story_cuts() {  # story_cuts NAME
  read_calibration "$work/$1/clean.log"
  local number instant
  for number in "${!call_names[@]}"; do
    echo "$number"
    case ${call_names[$number]} in
      SaveCapsules | RequestCommit)
        for ((instant = 1; instant <= instants; instant++)); do
          echo "$number $((call_ticks[$number] * instant / (instants + 1)))"
        done
        ;;
    esac
  done
}

build_host_tools
mapfile -t stories < <("$rig_tables" stories)
[ ${#stories[@]} -gt 0 ] || { echo "rig-tables printed no power-cut story" >&2; exit 1; }
start=$(date +%s)
for story in "${stories[@]}"; do calibrate_story "$story" & done
calibration_failed=0
for story in "${stories[@]}"; do wait -n || calibration_failed=1; done
[ "$calibration_failed" -eq 0 ]

running=0
for story in "${stories[@]}"; do
  while read -r call ticks; do
    (read_calibration "$work/$story/clean.log" && run_cut "$work/$story" "$story" "$call" $ticks) &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait -n || true
      running=$((running - 1))
    fi
  done < <(story_cuts "$story")
done
wait

declare -A total=([previous]=0 [new]=0 [refused]=0 [wrong]=0)
unreadable_variables=0 damaged_fats=0
for story in "${stories[@]}"; do
  declare -A counts=([previous]=0 [new]=0 [refused]=0 [wrong]=0)
  cuts=0
  for verdict in "$work/$story"/cut-*/verdict; do
    read -r word detail <"$verdict"
    counts[$word]=$((counts[$word] + 1))
    total[$word]=$((total[$word] + 1))
    cuts=$((cuts + 1))
    [ "$word" != wrong ] || echo "  $story: WRONG $detail; logs in ${verdict%/verdict}/"
    damage=${verdict%/verdict}/damage
    if [ -f "$damage" ]; then
      ! grep -q '^variables unreadable' "$damage" || unreadable_variables=$((unreadable_variables + 1))
      ! grep -q '^fat damaged' "$damage" || damaged_fats=$((damaged_fats + 1))
    fi
  done
  read -r earlier_rewrites clean_rewrites <"$work/$story/rewrites"
  printf '%s%-30s %3d cuts: %3d previous, %3d new, %3d refused, %d wrong; %s %d, %s %d\n' \
    "$arch_label" "$story" "$cuts" "${counts[previous]}" "${counts[new]}" "${counts[refused]}" "${counts[wrong]}" \
    "variable-file rewrites: boot at risk" "$clean_rewrites" "earlier boot" "$earlier_rewrites"
  unset counts
done
all=$((total[previous] + total[new] + total[refused] + total[wrong]))
echo "Left by the cuts: U-Boot's variable file unreadable (every variable lost) after $unreadable_variables," \
  "the FAT damaged (lost clusters, FAT copies that differ) after $damaged_fats"
echo "Power cuts took $(($(date +%s) - start)) s; disks, logs and verdicts in $work/"
echo "$all cuts: ${total[previous]} previous, ${total[new]} new, ${total[refused]} refused, ${total[wrong]} wrong"
[ "${total[wrong]}" -eq 0 ]
