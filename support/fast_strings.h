// SPDX-License-Identifier: BSD-2-Clause
// The processor's own instructions for moving and storing runs of bytes, and
// whether it reports them fast. Everything specific to the instruction set
// that the memory primitives use lives behind these functions.
#pragma once

#include "platform/uefi_types.h"

// Whether the processor reports fast string operations: enhanced rep movsb
// and rep stosb, or fast short rep movsb. Each call asks the processor, which
// in a virtual machine leaves to the hypervisor for a microsecond or more:
// callers keep the answer.
BOOLEAN ProcessorReportsFastStrings();

// The CPUID leaf of the structured extended features (subleaf 0).
constexpr UINT32 CpuidFeatureLeaf = 7;

// What an x86-64 processor's CPUID answers say: TRUE when its highest leaf
// (leaf 0's EAX) reaches CpuidFeatureLeaf and that leaf reports enhanced rep
// movsb and rep stosb (EBX bit 9) or fast short rep movsb (EDX bit 4).
BOOLEAN CpuidReportsFastStrings(UINT32 HighestLeaf, UINT32 FeatureEbx, UINT32 FeatureEdx);

// Copies Length bytes upwards, from the lowest byte on; a destination below
// an overlapping source is safe. Returns To.
VOID *StringCopyUp(VOID *To, const VOID *From, UINTN Length);

// Stores Length zero bytes. Returns To.
VOID *StringStoreZeros(VOID *To, UINTN Length);

// Stores Words zero 64-bit words and returns the byte after the last one.
UINT8 *StringStoreZeroWords(UINT8 *To, UINTN Words);
