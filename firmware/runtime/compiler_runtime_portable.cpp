// SPDX-License-Identifier: BSD-2-Clause
// The two library functions the compiler may call on its own for block
// copies and clears in the firmware images, where no C library exists, as
// plain loops for targets without string instructions. The images are built
// without builtins, so the compiler does not turn these loops back into
// calls to themselves.
#include <stddef.h>

#pragma GCC poison std

extern "C" void *memcpy(void *Destination, const void *Source, size_t Length) {
  unsigned char *To = static_cast<unsigned char *>(Destination);
  const unsigned char *From = static_cast<const unsigned char *>(Source);
  for (; Length != 0; --Length) *To++ = *From++;
  return Destination;
}

extern "C" void *memset(void *Buffer, int Value, size_t Length) {
  unsigned char *To = static_cast<unsigned char *>(Buffer);
  for (; Length != 0; --Length) *To++ = static_cast<unsigned char>(Value);
  return Buffer;
}
