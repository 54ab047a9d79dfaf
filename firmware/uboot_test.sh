#!/usr/bin/env bash
# Boots the test consumer in U-Boot for QEMU x86-64 and reports its checks.
# The consumer, as \EFI\BOOT\BOOTX64.EFI on the FAT partition of a GPT disk,
# starts CapsuleFileStore.efi from the same partition, prints its checks on
# the serial line and resets, which QEMU's -no-reboot turns into an exit.
# Usage: firmware/uboot_test.sh [BUILD_DIR]   (default build/firmware)
# Fails unless the serial log ends the checks with "N passed, 0 failed".
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/firmware}
rom=/usr/lib/u-boot/qemu-x86_64/u-boot.rom
disk=$build/boot_disk.img
log=$build/uboot_serial.log
boot_limit=120  # seconds; a boot takes a few

# The partition starts at 1 MiB and holds 30 MiB, inside a 32 MiB disk that
# leaves room for the backup GPT at its end.
partition_offset=$((1024 * 1024))
partition_kib=$((30 * 1024))

make_boot_disk() {
  rm -f "$disk"
  truncate -s 32M "$disk"
  printf 'label: gpt\nstart=2048, size=%dKiB, type=U, name="EFI system"\n' "$partition_kib" |
    sfdisk --quiet "$disk"
  # mkfs.fat warns that the file is larger than the partition; that is the GPT.
  local output
  output=$(mkfs.fat --offset $((partition_offset / 512)) -n CAPSULEBOOT "$disk" "$partition_kib" 2>&1) ||
    { echo "$output" >&2; return 1; }
  local volume="$disk@@$partition_offset"
  export MTOOLS_SKIP_CHECK=1
  mmd -i "$volume" ::/EFI ::/EFI/BOOT
  mcopy -i "$volume" "$build/TestConsumer.efi" ::/EFI/BOOT/BOOTX64.EFI
  mcopy -i "$volume" "$build/CapsuleFileStore.efi" ::/CapsuleFileStore.efi
}

boot_firmware() {
  rm -f "$log"
  local start status=0
  start=$(date +%s%N)
  timeout "$boot_limit" qemu-system-x86_64 -machine pc -m 256M -bios "$rom" \
    -nic none -display none -monitor none -serial "file:$log" -no-reboot \
    -drive "if=virtio,format=raw,file=$disk" || status=$?
  if [ "$status" -eq 124 ]; then
    echo "U-Boot did not reset within ${boot_limit}s; serial log: $log" >&2
    return 1
  fi
  [ "$status" -eq 0 ] || { echo "QEMU failed with status $status; serial log: $log" >&2; return 1; }
  local tenths=$((($(date +%s%N) - start) / 100000000))
  echo "U-Boot boot took $((tenths / 10)).$((tenths % 10)) s; serial log: $log"
}

# Prints the consumer's lines and succeeds only on a closing line with no failure.
report_checks() {
  local lines
  lines=$(tr -d '\r' <"$log" | sed -n '/^CapsuleFileStore test consumer$/,$p' |
          grep -E '^(PASS|FAIL) |^[0-9]+ passed, [0-9]+ failed$' || true)
  if [ -z "$lines" ]; then
    echo "the test consumer printed nothing; serial log: $log" >&2
    return 1
  fi
  echo "$lines"
  grep -Eq '^[0-9]+ passed, 0 failed$' <<<"$lines" || {
    echo "the test consumer reported failures or did not finish; serial log: $log" >&2
    return 1
  }
}

make_boot_disk
boot_firmware
report_checks
