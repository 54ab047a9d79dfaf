// SPDX-License-Identifier: BSD-2-Clause
// Words read and written at any byte address, as callers' buffers and packed
// device path nodes need.
#pragma once

#include "platform/uefi_types.h"

// Moved through this type, a word may lie at any byte address: the compiler
// may neither assume its alignment nor that it aliases nothing else.
typedef UINT64 UnalignedWord __attribute__((aligned(1), may_alias));

// Stores Value at To, most significant byte first.
inline VOID StoreBigEndianWord(UINT8 *To, UINT64 Value) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "UEFI runs little-endian");
  *reinterpret_cast<UnalignedWord *>(To) = __builtin_bswap64(Value);
}
