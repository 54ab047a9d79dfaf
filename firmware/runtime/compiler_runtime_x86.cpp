// SPDX-License-Identifier: BSD-2-Clause
// The two library functions the compiler may call on its own for block
// copies and clears in the firmware images, where no C library exists.
// Each is a single string instruction, so it cannot be turned back into a
// call to itself.
#include <stddef.h>

#pragma GCC poison std

extern "C" void *memcpy(void *Destination, const void *Source, size_t Length) {
  void *To = Destination;
  asm volatile("rep movsb" : "+D"(To), "+S"(Source), "+c"(Length) : : "memory");
  return Destination;
}

extern "C" void *memset(void *Buffer, int Value, size_t Length) {
  void *To = Buffer;
  asm volatile("rep stosb" : "+D"(To), "+c"(Length) : "a"(Value) : "memory");
  return Buffer;
}
