#include "support/memory.h"

#include "support/fast_strings.h"
#include "support/unaligned.h"

namespace {

// From this many words on, zeros are stored with the string instruction for
// words: without vector registers (the firmware build may not use them) a
// loop stores one word a cycle, while the string instruction stores whole
// cache lines; it takes some 40 ns to start, which a loop of this many words
// already costs.
constexpr UINTN StringStoreWords = 256;

// Where the processor reports fast strings, forward copies and fills from
// this many bytes on use its byte string instructions, which move whole cache
// lines, need no tail and do not mind misaligned ranges. Below it their
// start-up costs more than the word loops; at 1 KiB they took 60 to 80% of
// the loops' time. Copies downwards keep the word loop: the string move with the
// direction flag set took fifteen times as long.
constexpr UINTN FastStringBytes = 1024;

// Returns the byte after the last word stored.
UINT8 *StoreZeroWords(UINT8 *Bytes, UINTN Words) {
  if (Words >= StringStoreWords) return StringStoreZeroWords(Bytes, Words);
  for (; Words != 0; --Words, Bytes += 8) *reinterpret_cast<UnalignedWord *>(Bytes) = 0;
  return Bytes;
}

// Words moved a pass: all eight are loaded before any is stored, a cache line
// at a time. With the firmware's code generation this copies ranges in L2
// and beyond some 20% faster than a loop of single words (stores, one word a
// cycle, bound it in L1). rep movsq is not used: on a Zen 2 processor it ran
// four times slower whenever the destination lay a little above the source
// modulo 4 KiB, as it does for neighbouring buffers.
constexpr UINTN WordsPerPass = 8;

// Copies Words words upwards from From to To and returns the byte after the
// last one stored. A destination below an overlapping source is safe, since
// every pass loads its words before it stores them.
UINT8 *CopyWordsForward(UINT8 *To, const UINT8 *From, UINTN Words) {
  for (; Words >= WordsPerPass; Words -= WordsPerPass, To += 8 * WordsPerPass, From += 8 * WordsPerPass) {
    UINT64 Pass[WordsPerPass];
    for (UINTN Index = 0; Index < WordsPerPass; ++Index) {
      Pass[Index] = reinterpret_cast<const UnalignedWord *>(From)[Index];
    }
    for (UINTN Index = 0; Index < WordsPerPass; ++Index) reinterpret_cast<UnalignedWord *>(To)[Index] = Pass[Index];
  }
  for (; Words != 0; --Words, To += 8, From += 8) {
    *reinterpret_cast<UnalignedWord *>(To) = *reinterpret_cast<const UnalignedWord *>(From);
  }
  return To;
}

// Copies the Words words below To and From downwards, from the highest on. A
// destination above an overlapping source is safe: each pass loads its words
// before storing them, and what it stores lies above everything still to load.
void CopyWordsBackward(UINT8 *To, const UINT8 *From, UINTN Words) {
  for (; Words >= WordsPerPass; Words -= WordsPerPass) {
    To -= 8 * WordsPerPass;
    From -= 8 * WordsPerPass;
    UINT64 Pass[WordsPerPass];
    for (UINTN Index = 0; Index < WordsPerPass; ++Index) {
      Pass[Index] = reinterpret_cast<const UnalignedWord *>(From)[Index];
    }
    for (UINTN Index = 0; Index < WordsPerPass; ++Index) reinterpret_cast<UnalignedWord *>(To)[Index] = Pass[Index];
  }
  for (; Words != 0; --Words) {
    To -= 8;
    From -= 8;
    *reinterpret_cast<UnalignedWord *>(To) = *reinterpret_cast<const UnalignedWord *>(From);
  }
}

// Zeros in words, then the tail in bytes.
VOID *ZeroInWords(VOID *Buffer, UINTN Length) {
  UINT8 *Bytes = StoreZeroWords(static_cast<UINT8 *>(Buffer), Length / 8);
  for (UINTN Tail = Length % 8; Tail != 0; --Tail) {
    *Bytes++ = 0;
  }
  return Buffer;
}

// An upward copy in words, then the tail in bytes.
VOID *CopyUpInWords(VOID *Destination, const VOID *Source, UINTN Length) {
  UINT8 *To = CopyWordsForward(static_cast<UINT8 *>(Destination), static_cast<const UINT8 *>(Source), Length / 8);
  const UINT8 *From = static_cast<const UINT8 *>(Source) + (Length - Length % 8);
  for (UINTN Tail = Length % 8; Tail != 0; --Tail) {
    *To++ = *From++;
  }
  return Destination;
}

// Fills and upward copies of FastStringBytes or more. Kept out of line and
// reached by a jump, so that the short ones, which make no call, need not
// save registers for the calls these make: inlined, they took a third longer
// for 16 to 64 bytes.
__attribute__((noinline)) VOID *ZeroLongRange(VOID *Buffer, UINTN Length) {
  if (!HasFastStrings()) return ZeroInWords(Buffer, Length);
  StringStoreZeros(static_cast<UINT8 *>(Buffer), Length);
  return Buffer;
}

__attribute__((noinline)) VOID *CopyLongRangeUp(VOID *Destination, const VOID *Source, UINTN Length) {
  if (!HasFastStrings()) return CopyUpInWords(Destination, Source, Length);
  StringCopyUp(static_cast<UINT8 *>(Destination), static_cast<const UINT8 *>(Source), Length);
  return Destination;
}

}  // namespace

VOID *ZeroMemory(VOID *Buffer, UINTN Length) {
  if (Length < FastStringBytes) return ZeroInWords(Buffer, Length);
  return ZeroLongRange(Buffer, Length);
}

VOID *CopyMemory(VOID *Destination, const VOID *Source, UINTN Length) {
  UINT8 *To = static_cast<UINT8 *>(Destination);
  const UINT8 *From = static_cast<const UINT8 *>(Source);
  if (Length == 0) return Destination;

  // Destination above an overlapping source: copy from the end down so no
  // source byte is overwritten before it is read, the tail bytes first.
  if (From < To && From + Length - 1 >= To) {
    for (UINTN Index = Length; Index != Length - Length % 8; --Index) {
      To[Index - 1] = From[Index - 1];
    }
    CopyWordsBackward(To + (Length - Length % 8), From + (Length - Length % 8), Length / 8);
    return Destination;
  }
  if (Length < FastStringBytes) return CopyUpInWords(Destination, Source, Length);
  return CopyLongRangeUp(Destination, Source, Length);
}

INTN CompareBytes(const VOID *First, const VOID *Second, UINTN Length) {
  const UINT8 *A = static_cast<const UINT8 *>(First);
  const UINT8 *B = static_cast<const UINT8 *>(Second);
  for (UINTN Index = 0; Index < Length; ++Index) {
    if (A[Index] != B[Index]) return static_cast<INTN>(A[Index]) - static_cast<INTN>(B[Index]);
  }
  return 0;
}
