// SPDX-License-Identifier: BSD-2-Clause
// The string instructions of x86-64. The direction flag is clear on entry to
// any function under the calling convention, so each moves upwards.
#include "support/fast_strings.h"

VOID *StringCopyUp(VOID *To, const VOID *From, UINTN Length) {
  VOID *Next = To;
  __asm__ volatile("rep movsb" : "+D"(Next), "+S"(From), "+c"(Length) : : "memory");
  return To;
}

VOID *StringStoreZeros(VOID *To, UINTN Length) {
  VOID *Next = To;
  __asm__ volatile("rep stosb" : "+D"(Next), "+c"(Length) : "a"(0) : "memory");
  return To;
}

UINT8 *StringStoreZeroWords(UINT8 *To, UINTN Words) {
  __asm__ volatile("rep stosq" : "+D"(To), "+c"(Words) : "a"(UINT64{0}) : "memory");
  return To;
}
