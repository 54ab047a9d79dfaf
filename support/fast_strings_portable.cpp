// SPDX-License-Identifier: BSD-2-Clause
// The string operations as plain loops, for processors without string
// instructions, such as AArch64 before its memory-copy and memory-set
// instructions. Such a processor reports no fast strings
// (fast_strings_report_portable.cpp), so the memory primitives reach only the
// word store here; the byte forms keep the interface whole.
#include "support/fast_strings.h"

#include "support/unaligned.h"

VOID *StringCopyUp(VOID *To, const VOID *From, UINTN Length) {
  UINT8 *Next = static_cast<UINT8 *>(To);
  const UINT8 *Source = static_cast<const UINT8 *>(From);
  for (; Length != 0; --Length) *Next++ = *Source++;
  return To;
}

VOID *StringStoreZeros(VOID *To, UINTN Length) {
  UINT8 *Next = static_cast<UINT8 *>(To);
  for (; Length != 0; --Length) *Next++ = 0;
  return To;
}

UINT8 *StringStoreZeroWords(UINT8 *To, UINTN Words) {
  for (; Words != 0; --Words, To += 8) *reinterpret_cast<UnalignedWord *>(To) = 0;
  return To;
}
