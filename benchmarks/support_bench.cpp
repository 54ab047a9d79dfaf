// SPDX-License-Identifier: BSD-2-Clause
// The support routines against their C library peers. The same source is
// linked twice: with the host build of the routines (bench_support) and with
// the firmware's code generation (bench_support_firmware_codegen).
//
// Names are Routine/variant/case: variant "ours" is timed against every other
// variant of the same routine and case. Before timing, the program checks
// that ours and the peer agree on every input they are timed on.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cpuid.h>
#include <uuid/uuid.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/fast_strings.h"
#include "support/format_engine.h"
#include "support/memory.h"
#include "support/text_readers.h"

namespace {

// --- Memory ------------------------------------------------------------------

constexpr int64_t SmallestBlock = 16;
// 16 MiB is 16 * 4^10, so the steps of four from SmallestBlock in RegisterMemory land on it
// exactly and give eleven block sizes.
constexpr int64_t LargestBlock = int64_t{16} << 20;

using CopyFunction = void *(*)(void *, const void *, size_t);
using FillFunction = void *(*)(void *, size_t);

// Gives memset the signature of FillFunction, so that TimeFill can run it and ZeroMemory through
// the same loop.
void *ZeroWithMemset(void *Buffer, size_t Length) { return memset(Buffer, 0, Length); }

void TimeCopy(benchmark::State &State, CopyFunction Copy) {
  const size_t Length = static_cast<size_t>(State.range(0));
  // Both buffers are written in full here, before the loop, so the cost of first touching their
  // pages stays out of the measured time.
  std::vector<UINT8> From(Length, 0x5A), To(Length, 0);
  for (auto _ : State) {
    Copy(To.data(), From.data(), Length);
    // Nothing reads To, so the compiler could drop the copy. Exposing the pointer and then
    // clobbering memory makes it treat the copied bytes as used in each iteration.
    benchmark::DoNotOptimize(To.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Length));
}

void TimeFill(benchmark::State &State, FillFunction Fill) {
  const size_t Length = static_cast<size_t>(State.range(0));
  std::vector<UINT8> Buffer(Length, 0x5A);
  for (auto _ : State) {
    // The 0x5A bytes are there for the first iteration; later ones write zeros over zeros. The
    // barriers below keep those repeated stores from being removed.
    Fill(Buffer.data(), Length);
    benchmark::DoNotOptimize(Buffer.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Length));
}

// Pairs each routine with its C library peer under one prefix and runs both through the same
// timing function, so a pair differs in the called routine and nothing else. Keep the
// Routine/variant form when adding a row.
void RegisterMemory() {
  const struct {
    const char *Name;
    std::function<void(benchmark::State &)> Time;
  } Rows[] = {
      {"CopyMemory/ours", [](benchmark::State &State) { TimeCopy(State, CopyMemory); }},
      {"CopyMemory/memcpy", [](benchmark::State &State) { TimeCopy(State, memcpy); }},
      {"ZeroMemory/ours", [](benchmark::State &State) { TimeFill(State, ZeroMemory); }},
      {"ZeroMemory/memset", [](benchmark::State &State) { TimeFill(State, ZeroWithMemset); }},
  };
  for (const auto &Row : Rows) {
    benchmark::RegisterBenchmark(Row.Name, Row.Time)->RangeMultiplier(4)->Range(SmallestBlock, LargestBlock);
  }
}

// The processor's fast string flags as CPUID reports them, and which path the
// memory routines took for long ranges.
void DescribeMemoryPaths() {
  // Leaf 7, subleaf 0 reports ERMS in EBX bit 9 and FSRM in EDX bit 4. If the processor lacks the
  // leaf, the call returns 0, Flags stays empty and the report says neither.
  unsigned Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
  std::string Flags;
  if (__get_cpuid_count(7, 0, &Eax, &Ebx, &Ecx, &Edx)) {
    if (Ebx & (1u << 9)) Flags += "ERMS ";
    if (Edx & (1u << 4)) Flags += "FSRM ";
  }
  // Each flag was added with a blank after it, so the last character is cut: "ERMS FSRM " becomes
  // "ERMS FSRM". The empty case is taken first because size() - 1 would wrap around.
  Flags = Flags.empty() ? "neither ERMS nor FSRM" : Flags.substr(0, Flags.size() - 1);
  benchmark::AddCustomContext("fast_string_flags", Flags);
  // This asks the support code for its own decision rather than deriving it from the flags above,
  // so the report shows both side by side.
  benchmark::AddCustomContext("long_memory_path", ProcessorReportsFastStrings()
                                                      ? "rep movsb and rep stosb"
                                                      : "word loops, rep stosq for long fills");
}

// Forward and overlapping copies and fills of odd lengths and offsets.
bool MemoryAgrees() {
  for (size_t Length : {0, 1, 7, 8, 13, 64, 1000, 4099}) {
    for (size_t Offset : {0, 1, 3}) {
      // Offsets reach 3 and the buffers have 16 spare bytes, so at least 13 bytes past the range
      // keep their 0xEE. Whole vectors are compared, which also catches a write outside the range.
      std::vector<UINT8> Source(Length + 16), Ours(Length + 16, 0xEE), Peer(Length + 16, 0xEE);
      // The step of 31 is odd, so any 256 consecutive bytes are all different and a copy shifted
      // by a few bytes shows up in the comparison.
      for (size_t Index = 0; Index < Source.size(); ++Index) Source[Index] = static_cast<UINT8>(Index * 31 + 7);
      CopyMemory(Ours.data() + Offset, Source.data(), Length);
      memcpy(Peer.data() + Offset, Source.data(), Length);
      if (Ours != Peer) return false;
      // Runs on the result of the copy above: the range holds pattern bytes and its surroundings
      // still hold 0xEE, so both a short and an overlong fill are seen.
      ZeroMemory(Ours.data() + Offset, Length);
      memset(Peer.data() + Offset, 0, Length);
      if (Ours != Peer) return false;
      // Destination above and below an overlapping source.
      Ours = Peer = Source;
      // Offsets 0 and 1 move the bytes down by 3 and 2, and offset 3 copies the range onto itself.
      // The peer is memmove because memcpy is undefined for overlapping ranges.
      CopyMemory(Ours.data() + Offset, Ours.data() + 3, Length);
      memmove(Peer.data() + Offset, Peer.data() + 3, Length);
      if (Ours != Peer) return false;
      Ours = Peer = Source;
      // The same distances the other way: the bytes move up by 3 and 2, where a plain forward copy
      // would overwrite source bytes before reading them.
      CopyMemory(Ours.data() + 3, Ours.data() + Offset, Length);
      memmove(Peer.data() + 3, Peer.data() + Offset, Length);
      if (Ours != Peer) return false;
    }
  }
  return true;
}

// --- Readers -------------------------------------------------------------------

// The same texts in UCS-2 for our readers and in ASCII for the C library.
struct TextSet {
  // Entries with the same index are the same text; ScannersAgree relies on that when it compares
  // the two readers.
  std::vector<std::string> Ascii;
  std::vector<std::u16string> Ucs2;
};

// Turns each char into one char16_t without decoding anything, so it is correct for ASCII text
// alone.
std::u16string Widened(const std::string &Text) { return std::u16string(Text.begin(), Text.end()); }

TextSet Texts(const std::vector<std::string> &Ascii) {
  TextSet Set{Ascii, {}};
  for (const std::string &Text : Ascii) Set.Ucs2.push_back(Widened(Text));
  return Set;
}

// One iteration scans a whole batch, and the timing functions report one item a number, so items
// per second compares directly between digit counts.
constexpr size_t NumbersPerBatch = 64;

// NumbersPerBatch numbers of exactly Digits digits, in base 10 or 16; a
// 20-digit decimal number begins with 10 so that it fits 64 bits.
TextSet Numbers(int Digits, int Base) {
  static const char DigitTable[] = "0123456789ABCDEF";
  std::vector<std::string> Ascii;
  // The seed is fixed, so equal arguments give equal numbers on each call. ScannersAgree depends
  // on this: it builds its own sets, and they are the ones RegisterReaders times.
  UINT64 Seed = 0x9E3779B97F4A7C15ull;
  for (size_t Number = 0; Number < NumbersPerBatch; ++Number) {
    std::string Text;
    for (int Digit = 0; Digit < Digits; ++Digit) {
      Seed = Seed * 6364136223846793005ull + 1442695040888963407ull;
      // The generator works modulo 2^64, where the low bits repeat after short periods, so the
      // digit is taken from the bits above the lowest 33.
      UINT64 Value = (Seed >> 33) % static_cast<UINT64>(Base);
      // A leading zero would leave fewer significant digits than asked for. It also means that no
      // number in a batch is 0.
      if (Digit == 0 && Value == 0) Value = 1;
      // Gives 1 for the first digit and 0 for the second. The largest possible number is then
      // 10999999999999999999, below the 64-bit limit of 18446744073709551615; free leading digits
      // could exceed it.
      if (Digits == 20 && Base == 10 && Digit < 2) Value = 1 - Digit;
      Text.push_back(DigitTable[Value]);
    }
    Ascii.push_back(Text);
  }
  return Texts(Ascii);
}

using Scanner = EFI_STATUS (*)(const CHAR16 *, const CHAR16 **, UINT64 *);

void TimeScanner(benchmark::State &State, Scanner Scan, const TextSet &Set) {
  for (auto _ : State) {
    for (const std::u16string &Text : Set.Ucs2) {
      UINT64 Value = 0;
      // The status is dropped here because ScannersAgree has already required EFI_SUCCESS for the
      // same numbers before main registers a benchmark.
      Scan(Text.c_str(), nullptr, &Value);
      benchmark::DoNotOptimize(Value);
    }
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Set.Ucs2.size()));
}

void TimeStrtoull(benchmark::State &State, int Base, const TextSet &Set) {
  for (auto _ : State) {
    for (const std::string &Text : Set.Ascii) {
      char *End = nullptr;
      // The base is passed explicitly because the hexadecimal texts carry no 0x prefix from which
      // strtoull could infer it.
      benchmark::DoNotOptimize(strtoull(Text.c_str(), &End, Base));
    }
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Set.Ascii.size()));
}

// Twenty digits is the length of the largest 64-bit number, and sixteen hexadecimal digits fill 64
// bits exactly. Longer entries would overflow the readers.
const int DecimalDigits[] = {1, 5, 10, 20};
const int HexDigits[] = {1, 4, 8, 16};

const std::vector<std::string> Ipv4Texts = {"1.2.3.4", "10.0.0.1", "192.168.100.200", "255.255.255.255"};
// Covers a leading "::", a "::" in the middle that stands for five or three zero groups, and an
// address with all eight groups written out.
const std::vector<std::string> Ipv6Texts = {"::1", "2001:db8::1", "fe80::1234:5678:9abc:def0",
                                            "2001:db8:85a3:8d3:1319:8a2e:370:7348"};
const std::vector<std::string> GuidTexts = {"1C2B04A1-2C42-4D3B-D080-6A65335005E4",
                                            "711c703f-c285-4b10-a3b0-36ecbd3c8be2"};

// Reads one text into 16 bytes per iteration.
template <typename Read>
void TimeEach(benchmark::State &State, Read ReadText) {
  // Sixteen bytes fit the largest results, an IPv6 address or a GUID; an IPv4 address fills the
  // first four.
  UINT8 Bytes[16];
  for (auto _ : State) {
    benchmark::DoNotOptimize(ReadText(Bytes));
    benchmark::ClobberMemory();
  }
}

// Registration just stores the benchmarks; they run later, from main. The outer lambdas therefore
// capture their texts by value, since the loop variables are gone by then. The digit count passed
// to Arg labels the row and is not read by the timing functions.
void RegisterReaders() {
  for (int Digits : DecimalDigits) {
    TextSet Set = Numbers(Digits, 10);
    benchmark::RegisterBenchmark("ScanDecimal/ours", [Set](benchmark::State &State) {
      TimeScanner(State, ScanDecimal, Set);
    })->Arg(Digits);
    benchmark::RegisterBenchmark("ScanDecimal/strtoull", [Set](benchmark::State &State) {
      TimeStrtoull(State, 10, Set);
    })->Arg(Digits);
  }
  for (int Digits : HexDigits) {
    TextSet Set = Numbers(Digits, 16);
    benchmark::RegisterBenchmark("ScanHex/ours", [Set](benchmark::State &State) {
      TimeScanner(State, ScanHex, Set);
    })->Arg(Digits);
    benchmark::RegisterBenchmark("ScanHex/strtoull", [Set](benchmark::State &State) {
      TimeStrtoull(State, 16, Set);
    })->Arg(Digits);
  }
  for (const std::string &Text : Ipv4Texts) {
    std::u16string Wide = Widened(Text);
    benchmark::RegisterBenchmark(("ParseIpv4Text/ours/" + Text).c_str(), [Wide](benchmark::State &State) {
      // Capturing by reference is enough here: the inner lambda is used within this TimeEach call,
      // while the outer lambda's own copy of the text is alive.
      TimeEach(State, [&Wide](UINT8 *Bytes) { return ParseIpv4Text(Wide.c_str(), Bytes); });
    });
    benchmark::RegisterBenchmark(("ParseIpv4Text/inet_pton/" + Text).c_str(), [Text](benchmark::State &State) {
      TimeEach(State, [&Text](UINT8 *Bytes) { return inet_pton(AF_INET, Text.c_str(), Bytes); });
    });
  }
  for (const std::string &Text : Ipv6Texts) {
    std::u16string Wide = Widened(Text);
    benchmark::RegisterBenchmark(("ParseIpv6Text/ours/" + Text).c_str(), [Wide](benchmark::State &State) {
      TimeEach(State, [&Wide](UINT8 *Bytes) { return ParseIpv6Text(Wide.c_str(), Bytes); });
    });
    benchmark::RegisterBenchmark(("ParseIpv6Text/inet_pton/" + Text).c_str(), [Text](benchmark::State &State) {
      TimeEach(State, [&Text](UINT8 *Bytes) { return inet_pton(AF_INET6, Text.c_str(), Bytes); });
    });
  }
  for (const std::string &Text : GuidTexts) {
    std::u16string Wide = Widened(Text);
    benchmark::RegisterBenchmark(("ParseGuidText/ours/" + Text).c_str(), [Wide](benchmark::State &State) {
      TimeEach(State, [&Wide](UINT8 *Bytes) {
        return ParseGuidText(Wide.c_str(), reinterpret_cast<EFI_GUID *>(Bytes));
      });
    });
    benchmark::RegisterBenchmark(("ParseGuidText/uuid_parse/" + Text).c_str(), [Text](benchmark::State &State) {
      TimeEach(State, [&Text](UINT8 *Bytes) { return uuid_parse(Text.c_str(), Bytes); });
    });
  }
}

bool ScannersAgree() {
  for (int Digits : DecimalDigits) {
    TextSet Set = Numbers(Digits, 10);
    for (size_t Index = 0; Index < Set.Ascii.size(); ++Index) {
      // Starts at 0 so that a scanner that reports success without storing a value is caught: the
      // numbers begin with a nonzero digit, so the peer's value is not 0.
      UINT64 Value = 0;
      if (ScanDecimal(Set.Ucs2[Index].c_str(), nullptr, &Value) != EFI_SUCCESS ||
          Value != strtoull(Set.Ascii[Index].c_str(), nullptr, 10)) {
        return false;
      }
    }
  }
  for (int Digits : HexDigits) {
    TextSet Set = Numbers(Digits, 16);
    for (size_t Index = 0; Index < Set.Ascii.size(); ++Index) {
      UINT64 Value = 0;
      if (ScanHex(Set.Ucs2[Index].c_str(), nullptr, &Value) != EFI_SUCCESS ||
          Value != strtoull(Set.Ascii[Index].c_str(), nullptr, 16)) {
        return false;
      }
    }
  }
  return true;
}

bool AddressesAgree() {
  for (const std::string &Text : Ipv4Texts) {
    UINT8 Ours[4] = {}, Peer[4] = {};
    // inet_pton returns 1 for success and 0 for malformed text, unlike uuid_parse below, which
    // returns 0 for success. Both sides must accept the text before the bytes are compared.
    if (ParseIpv4Text(Widened(Text).c_str(), Ours) != EFI_SUCCESS || inet_pton(AF_INET, Text.c_str(), Peer) != 1 ||
        memcmp(Ours, Peer, sizeof(Ours)) != 0) {
      return false;
    }
  }
  for (const std::string &Text : Ipv6Texts) {
    UINT8 Ours[16] = {}, Peer[16] = {};
    if (ParseIpv6Text(Widened(Text).c_str(), Ours) != EFI_SUCCESS || inet_pton(AF_INET6, Text.c_str(), Peer) != 1 ||
        memcmp(Ours, Peer, sizeof(Ours)) != 0) {
      return false;
    }
  }
  for (const std::string &Text : GuidTexts) {
    UINT8 Ours[16] = {}, Peer[16] = {};
    if (ParseGuidText(Widened(Text).c_str(), reinterpret_cast<EFI_GUID *>(Ours)) != EFI_SUCCESS ||
        uuid_parse(Text.c_str(), Peer) != 0) {
      return false;
    }
    // uuid_parse keeps text order; EFI_GUID stores its first three fields little-endian.
    const int Order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // For the GUID text beginning 1C2B04A1-2C42, the peer holds 1C 2B 04 A1 2C 42 and ours must
    // hold A1 04 2B 1C 42 2C: Ours[0] matches Peer[3] and Ours[4] matches Peer[5]. The last eight
    // bytes are in the same order on both sides.
    for (int Index = 0; Index < 16; ++Index) {
      if (Ours[Index] != Peer[Order[Index]]) return false;
    }
  }
  return true;
}

// --- Formatting -------------------------------------------------------------------

constexpr UINTN NameBufferBytes = 128;  // as the driver passes it

// The capsule file name from the time of day, as the driver builds it.
UINTN FormatName(CHAR16 *Buffer, UINT32 Hour, UINT32 Minute, UINT32 Second) {
  // The size is passed in bytes, so Buffer must have room for 64 CHAR16. The time 9, 45, 1 gives
  // \BIOS_094501.cap, 16 characters.
  return FormatUcs2ToBuffer(Buffer, NameBufferBytes, u"\\BIOS_%02d%02d%02d.cap", Hour, Minute, Second);
}

int PrintName(char *Buffer, UINT32 Hour, UINT32 Minute, UINT32 Second) {
  // snprintf counts characters of one byte, so half of NameBufferBytes gives it the same limit in
  // characters as ours.
  return snprintf(Buffer, NameBufferBytes / 2, "\\BIOS_%02d%02d%02d.cap", Hour, Minute, Second);
}

// One of each kind of directive; the C format asks for the same text (our %x
// prints upper-case digits, %a takes an ASCII string).
constexpr UINTN MixedBufferSize = 128;
const char *const CapsuleTag = "system-firmware";

// Must ask for the same text as PrintMixed, so change the two formats together; FormattingAgrees
// stops the program when they part.
UINTN FormatMixed(char *Buffer, INT32 Signed, UINT32 Address, UINT32 Slot, UINT64 Identifier) {
  return FormatToBuffer(Buffer, MixedBufferSize, 0, "Capsule %a: %d bytes at 0x%08x, slot %-4u id %lx [%5d]",
                        CapsuleTag, Signed, Address, Slot, Identifier, Signed / 30);
}

int PrintMixed(char *Buffer, INT32 Signed, UINT32 Address, UINT32 Slot, UINT64 Identifier) {
  // %lX takes an unsigned long, and a variadic call does not convert its arguments, hence the
  // cast. The default arguments give "Capsule system-firmware: -1234 bytes at 0x0000BEEF, slot 7
  // id 1234567890ABCDEF [  -41]", 89 characters; -1234 / 30 truncates toward zero to -41.
  return snprintf(Buffer, MixedBufferSize, "Capsule %s: %d bytes at 0x%08X, slot %-4u id %lX [%5d]", CapsuleTag,
                  Signed, Address, Slot, static_cast<unsigned long>(Identifier), Signed / 30);
}

// Arguments that the compiler cannot fold into the format.
struct FormatArguments {
  // The defaults serve both the timing loops and FormattingAgrees, so the values timed are the
  // values checked. They include a negative number, one-digit fields that need padding, and
  // hexadecimal letters.
  UINT32 Hour = 9, Minute = 45, Second = 1;
  INT32 Signed = -1234;
  UINT32 Address = 0xBEEF, Slot = 7;
  UINT64 Identifier = 0x1234567890ABCDEFull;
};

void RegisterFormatting() {
  benchmark::RegisterBenchmark("FormatUcs2ToBuffer/ours/file name", [](benchmark::State &State) {
    FormatArguments Arguments;
    CHAR16 Buffer[NameBufferBytes / 2];
    for (auto _ : State) {
      // Stands inside the loop so that the arguments count as changed in each iteration; otherwise
      // the compiler could reuse values known from the initializers.
      benchmark::DoNotOptimize(Arguments);
      benchmark::DoNotOptimize(FormatName(Buffer, Arguments.Hour, Arguments.Minute, Arguments.Second));
      benchmark::ClobberMemory();
    }
  });
  benchmark::RegisterBenchmark("FormatUcs2ToBuffer/snprintf/file name", [](benchmark::State &State) {
    FormatArguments Arguments;
    // The peer writes one byte a character where ours writes two, so it stores half as many bytes
    // for the same name.
    char Buffer[NameBufferBytes / 2];
    for (auto _ : State) {
      benchmark::DoNotOptimize(Arguments);
      benchmark::DoNotOptimize(PrintName(Buffer, Arguments.Hour, Arguments.Minute, Arguments.Second));
      benchmark::ClobberMemory();
    }
  });
  benchmark::RegisterBenchmark("FormatToBuffer/ours/mixed", [](benchmark::State &State) {
    FormatArguments Arguments;
    char Buffer[MixedBufferSize];
    for (auto _ : State) {
      benchmark::DoNotOptimize(Arguments);
      benchmark::DoNotOptimize(
          FormatMixed(Buffer, Arguments.Signed, Arguments.Address, Arguments.Slot, Arguments.Identifier));
      benchmark::ClobberMemory();
    }
  });
  benchmark::RegisterBenchmark("FormatToBuffer/snprintf/mixed", [](benchmark::State &State) {
    FormatArguments Arguments;
    char Buffer[MixedBufferSize];
    for (auto _ : State) {
      benchmark::DoNotOptimize(Arguments);
      benchmark::DoNotOptimize(
          PrintMixed(Buffer, Arguments.Signed, Arguments.Address, Arguments.Slot, Arguments.Identifier));
      benchmark::ClobberMemory();
    }
  });
}

bool FormattingAgrees() {
  FormatArguments Arguments;
  CHAR16 Name[NameBufferBytes / 2];
  char PrintedName[NameBufferBytes / 2];
  UINTN Count = FormatName(Name, Arguments.Hour, Arguments.Minute, Arguments.Second);
  int Printed = PrintName(PrintedName, Arguments.Hour, Arguments.Minute, Arguments.Second);
  // The count must equal that of snprintf, which leaves out the terminator. Building a string from
  // Name reads up to its terminator, so the formatter has to write one.
  if (Count != static_cast<UINTN>(Printed) || std::u16string(Name) != Widened(PrintedName)) return false;

  char Mixed[MixedBufferSize], PrintedMixed[MixedBufferSize];
  Count = FormatMixed(Mixed, Arguments.Signed, Arguments.Address, Arguments.Slot, Arguments.Identifier);
  Printed = PrintMixed(PrintedMixed, Arguments.Signed, Arguments.Address, Arguments.Slot, Arguments.Identifier);
  if (Count != static_cast<UINTN>(Printed) || strcmp(Mixed, PrintedMixed) != 0) {
    // Shows both texts, since the message from main names the failing area but not the difference.
    fprintf(stderr, "ours \"%s\"\npeer \"%s\"\n", Mixed, PrintedMixed);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  const struct {
    const char *Area;
    bool (*Agrees)();
  } Checks[] = {{"memory", MemoryAgrees},
                {"scanners", ScannersAgree},
                {"addresses", AddressesAgree},
                {"formatting", FormattingAgrees}};
  // Runs before anything is registered, so a routine that gives wrong results ends the program
  // with status 1 instead of producing times. The first failing area stops the loop.
  for (const auto &Check : Checks) {
    if (!Check.Agrees()) {
      fprintf(stderr, "%s: our results differ from the C library's\n", Check.Area);
      return 1;
    }
  }
  // Context entries are printed with the report's header, so they have to be added before the
  // benchmarks run.
  DescribeMemoryPaths();
  RegisterMemory();
  RegisterReaders();
  RegisterFormatting();
  // Takes the library's own options out of argv; whatever is left is unknown, and the next line
  // rejects it.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
