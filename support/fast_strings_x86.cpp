// The string instructions of x86-64. The direction flag is clear on entry to
// any function under the calling convention, so each moves upwards.
#include "support/fast_strings.h"

VOID StringCopyUp(UINT8 *To, const UINT8 *From, UINTN Length) {
  __asm__ volatile("rep movsb" : "+D"(To), "+S"(From), "+c"(Length) : : "memory");
}

VOID StringStoreZeros(UINT8 *To, UINTN Length) {
  __asm__ volatile("rep stosb" : "+D"(To), "+c"(Length) : "a"(0) : "memory");
}

UINT8 *StringStoreZeroWords(UINT8 *To, UINTN Words) {
  __asm__ volatile("rep stosq" : "+D"(To), "+c"(Words) : "a"(UINT64{0}) : "memory");
  return To;
}
