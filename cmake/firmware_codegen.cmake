# SPDX-License-Identifier: BSD-2-Clause
# The code generation of the firmware images, shared by the firmware build and
# by the host benchmarks, which also measure the support routines compiled
# this way because that is how they run in the driver. No SSE register may be
# touched, as the firmware does not save them for us. Each function and object
# stands in a section of its own, so that the linker leaves out what the image
# never reaches, such as the readable form of the node table, which only the
# devpath tool reads.
set(CFS_FIRMWARE_CODEGEN
  -O2 -ffunction-sections -fdata-sections -ffreestanding -fno-builtin -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -mno-red-zone -mgeneral-regs-only -mno-stack-arg-probe)
