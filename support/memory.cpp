// SPDX-License-Identifier: BSD-2-Clause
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
// the loops' time. Copies downwards keep the word loop: the string move with
// the direction flag set took fifteen times as long.
constexpr UINTN FastStringBytes = 1024;

// The processor's answer about fast strings, asked for by the first long
// range: the core has no constructors, and asking costs too much to repeat for
// every copy. A call at a higher TPL that interrupts the first one only stores
// the same answer.
enum : UINT8 { NotAsked, Absent, Present };
UINT8 FastStrings = NotAsked;

VOID AskAboutFastStrings() { FastStrings = ProcessorReportsFastStrings() ? Present : Absent; }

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

// Every way a copy can go, and a long fill without the string instructions,
// is a function of its own that CopyMemory and ZeroMemory jump to, so that
// they reach the string instructions without saving a register first: on the
// benchmarks' Zen 5 machine a string instruction right after the stores of a
// prologue took up to 10 ns longer for 4 KiB. The jumps must stay jumps: the
// compiler knows that each of these returns its first argument, and would
// rather call it and return that argument itself.

// An upward copy in words, then the tail in bytes.
__attribute__((noinline)) VOID *CopyUpInWords(VOID *Destination, const VOID *Source, UINTN Length) {
  UINT8 *To = CopyWordsForward(static_cast<UINT8 *>(Destination), static_cast<const UINT8 *>(Source), Length / 8);
  const UINT8 *From = static_cast<const UINT8 *>(Source) + (Length - Length % 8);
  for (UINTN Tail = Length % 8; Tail != 0; --Tail) {
    *To++ = *From++;
  }
  return Destination;
}

// A copy to a destination above an overlapping source: from the end down, so
// that no source byte is overwritten before it is read, the tail bytes first.
__attribute__((noinline)) VOID *CopyDownInWords(VOID *Destination, const VOID *Source, UINTN Length) {
  UINT8 *To = static_cast<UINT8 *>(Destination);
  const UINT8 *From = static_cast<const UINT8 *>(Source);
  for (UINTN Index = Length; Index != Length - Length % 8; --Index) {
    To[Index - 1] = From[Index - 1];
  }
  CopyWordsBackward(To + (Length - Length % 8), From + (Length - Length % 8), Length / 8);
  return Destination;
}

// Short fills stay inline in ZeroMemory: they make no call, so they save no
// register; the long ones call the string store for words.
__attribute__((noinline)) VOID *ZeroLongInWords(VOID *Buffer, UINTN Length) { return ZeroInWords(Buffer, Length); }

__attribute__((noinline)) VOID *CopyAfterAsking(VOID *Destination, const VOID *Source, UINTN Length) {
  AskAboutFastStrings();
  return CopyMemory(Destination, Source, Length);
}

__attribute__((noinline)) VOID *ZeroAfterAsking(VOID *Buffer, UINTN Length) {
  AskAboutFastStrings();
  return ZeroMemory(Buffer, Length);
}

}  // namespace

VOID *ZeroMemory(VOID *Buffer, UINTN Length) {
  if (Length < FastStringBytes) return ZeroInWords(Buffer, Length);
  if (FastStrings == Present) [[clang::musttail]] return StringStoreZeros(Buffer, Length);
  if (FastStrings == NotAsked) [[clang::musttail]] return ZeroAfterAsking(Buffer, Length);
  [[clang::musttail]] return ZeroLongInWords(Buffer, Length);
}

VOID *CopyMemory(VOID *Destination, const VOID *Source, UINTN Length) {
  const UINT8 *From = static_cast<const UINT8 *>(Source);
  const UINT8 *To = static_cast<const UINT8 *>(Destination);
  if (Length == 0) return Destination;
  if (From < To && From + Length - 1 >= To) {
    [[clang::musttail]] return CopyDownInWords(Destination, Source, Length);
  }
  if (Length < FastStringBytes || FastStrings == Absent) {
    [[clang::musttail]] return CopyUpInWords(Destination, Source, Length);
  }
  if (FastStrings == Present) [[clang::musttail]] return StringCopyUp(Destination, Source, Length);
  [[clang::musttail]] return CopyAfterAsking(Destination, Source, Length);
}

INTN CompareBytes(const VOID *First, const VOID *Second, UINTN Length) {
  const UINT8 *A = static_cast<const UINT8 *>(First);
  const UINT8 *B = static_cast<const UINT8 *>(Second);
  for (UINTN Index = 0; Index < Length; ++Index) {
    if (A[Index] != B[Index]) return static_cast<INTN>(A[Index]) - static_cast<INTN>(B[Index]);
  }
  return 0;
}
