# SPDX-License-Identifier: BSD-2-Clause
# The commands each linux-* scenario of uboot_rig/linux_test.sh runs in
# Linux, one function per scenario (its name with '_' for '-'), sourced by
# the init, which provides run (uboot_rig/linux/init). The host checks what
# they print.

efivars=/sys/firmware/efi/efivars
# The initramfs keeps nothing across a reboot; the ESP does.
state=/boot/efi/STAGING.TXT
global=8be4df61-93ca-11d2-aa0d-00e098032b8c

# The bytes of a file, as hexadecimal pairs on one line.
bytes_of() { echo $(od -A n -t x1 -v "$1"); }

# The driver staged in this boot; the staging is judged from Linux, and
# what a staging from Linux would find is checked.
linux_status() {
  run capsule-stage status
  run capsule-stage check /boot/efi/CAPSULES/FMP.CAP
  run bytes_of "$efivars/CapsuleUpdateDataHDD-711c703f-c285-4b10-a3b0-36ecbd3c8be2"
  run bytes_of "$efivars/CapsuleUpdateData-711c703f-c285-4b10-a3b0-36ecbd3c8be2"
}

# x86-64: the driver staged in this boot, and Linux has no runtime services.
linux_no_runtime() {
  run sh -c 'dmesg | grep -o "Unable to switch EFI into virtual mode.*"'
}

# Every boot option as efibootmgr prints it, through devpath, and the bytes
# of each as efivarfs holds them.
linux_efibootmgr() {
  run efibootmgr -v
  run sh -c 'set -o pipefail; efibootmgr -v | devpath --efibootmgr -'
  for option in "$efivars"/Boot[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-$global; do
    run bytes_of "$option"
  done
}

# Linux stages two capsules, one made by mkeficapsule, where efivarfs is
# read-only: through U-Boot's variable file.
linux_stage() {
  run capsule-stage stage --state "$state" /boot/efi/CAPSULES/FMP.CAP /boot/efi/CAPSULES/TEST.CAP
  run capsule-stage status --state "$state"
}

# Boot 1 stages as linux-stage does; in boot 2, after the retrieval, the
# platform stand-in has written the capsules' results, which Linux reads.
linux_results() {
  report=39b68c46-f7fb-441b-b6ec-16b0f69821f3
  if [ ! -e "$efivars/CapsuleLast-$report" ]; then
    linux_stage
    return
  fi
  run capsule-stage status --state "$state"
  for variable in Capsule0000 Capsule0001 CapsuleLast CapsuleMax; do
    run bytes_of "$efivars/$variable-$report"
  done
}

# The same staging over the driver's, cut at the instant the command line
# names (cut=SECONDS after the staging starts; none: not cut): the staging
# stops there, and the host, told by "CUT", kills QEMU.
linux_cuts() {
  cut=$(sed -n 's/.*\bcut=\([^ ]*\).*/\1/p' /proc/cmdline)
  [ -z "$cut" ] || (sleep "$cut"; kill -STOP $(pidof capsule-stage) 2>/dev/null; echo "CUT") &
  echo "TIME start $(cut -d " " -f 1 /proc/uptime)"
  run capsule-stage stage --state "$state" /boot/efi/CAPSULES/FMP.CAP /boot/efi/CAPSULES/TEST.CAP
  echo "TIME end $(cut -d " " -f 1 /proc/uptime)"
  [ -z "$cut" ] || sleep 1000
}
