// SPDX-License-Identifier: BSD-2-Clause
// FormatEngine on formats built from the input, in all four combinations of
// ASCII and UCS-2 format and output. The format is parsed here, directive by
// directive, to pass exactly the arguments it asks for: integers from the
// input, and valid (or null) pointers for %s, %S, %a, %g and %t. Every text,
// the argument slots and the output buffer sit in exact-size heap blocks, so
// AddressSanitizer catches a read or write past any of them.
//
// Invariants: the count is below the buffer size and the terminator stands
// right after it; nothing after the terminator is written; a refused call
// writes nothing; and the output is the same as into a large buffer, cut
// after size - 1 characters.
#include <cstring>
#include <deque>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "support/format_engine.h"

namespace {

constexpr UINT8 Canary = 0xA5;
constexpr UINTN LargeSize = 1 << 16;

enum class Argument { None, Integer, Ucs2String, AsciiString, Guid, Time };

Argument ConversionArgument(CHAR16 Conversion) {
  switch (Conversion) {
    case u'd': case u'u': case u'x': case u'X': case u'p': case u'c': case u'r':
      return Argument::Integer;
    case u's': case u'S':
      return Argument::Ucs2String;
    case u'a':
      return Argument::AsciiString;
    case u'g':
      return Argument::Guid;
    case u't':
      return Argument::Time;
    default:
      return Argument::None;
  }
}

bool IsModifier(CHAR16 Character) {
  return Character == u'-' || Character == u'+' || Character == u' ' || Character == u',' || Character == u'.' ||
         Character == u'*' || Character == u'l' || Character == u'L' || (Character >= u'0' && Character <= u'9');
}

// The arguments the format's directives read, in order: '*' reads an integer,
// the conversion character what the table gives.
std::vector<Argument> ArgumentsOf(const std::vector<CHAR16> &Format) {
  std::vector<Argument> Arguments;
  for (size_t Index = 0; Index < Format.size() && Format[Index] != 0; ++Index) {
    if (Format[Index] != u'%') continue;
    for (++Index; Index < Format.size() && Format[Index] != 0; ++Index) {
      if (Format[Index] == u'*') {
        Arguments.push_back(Argument::Integer);
      } else if (!IsModifier(Format[Index])) {
        Arguments.push_back(ConversionArgument(Format[Index]));
        break;
      }
    }
    if (Index >= Format.size() || Format[Index] == 0) break;
  }
  return Arguments;
}

// Owns what the pointer arguments point at.
class ArgumentStore {
 public:
  UINT64 Ucs2String(UINT8 Choice) {
    static const std::vector<CHAR16> Texts[] = {{}, {u'a', u'b', u'c'}, {0x100, 0xFFFF, 0xD800, u'%', u'\n'},
                                                std::vector<CHAR16>(300, u'w')};
    if (Choice % 5 == 4) return 0;
    Ucs2.push_back(std::make_unique<ExactText>(Texts[Choice % 5]));
    return reinterpret_cast<uintptr_t>(Ucs2.back()->Get());
  }
  UINT64 AsciiString(UINT8 Choice) {
    static const char *const Texts[] = {"", "abc", "\xFF\x80%\r", nullptr};
    const char *Text = Texts[Choice % 4];
    if (Text == nullptr) return 0;
    size_t Length = strlen(Text) + 1;
    Ascii.push_back(std::unique_ptr<char[]>(new char[Length]));
    memcpy(Ascii.back().get(), Text, Length);
    return reinterpret_cast<uintptr_t>(Ascii.back().get());
  }
  UINT64 Guid(FuzzInput &Input) {
    if (Input.Byte() % 4 == 0) return 0;
    Guids.push_back(std::make_unique<EFI_GUID>());
    for (size_t Index = 0; Index < sizeof(EFI_GUID); ++Index) {
      reinterpret_cast<UINT8 *>(Guids.back().get())[Index] = Input.Byte();
    }
    return reinterpret_cast<uintptr_t>(Guids.back().get());
  }
  UINT64 Time(FuzzInput &Input) {
    if (Input.Byte() % 4 == 0) return 0;
    Times.push_back(std::make_unique<EFI_TIME>());
    EFI_TIME &Time = *Times.back();
    Time.Year = Input.Word();
    Time.Month = Input.Byte();
    Time.Day = Input.Byte();
    Time.Hour = Input.Byte();
    Time.Minute = Input.Byte();
    Time.Second = Input.Byte();
    return reinterpret_cast<uintptr_t>(&Time);
  }

 private:
  std::deque<std::unique_ptr<ExactText>> Ucs2;
  std::deque<std::unique_ptr<char[]>> Ascii;
  std::deque<std::unique_ptr<EFI_GUID>> Guids;
  std::deque<std::unique_ptr<EFI_TIME>> Times;
};

// An output buffer of exactly Size characters, filled with the canary.
struct OutputBuffer {
  OutputBuffer(UINTN Size, UINTN CharacterSize)
      : Bytes(Size * CharacterSize), Block(new UINT8[Bytes == 0 ? 1 : Bytes]) {
    memset(Block.get(), Canary, Bytes == 0 ? 1 : Bytes);
  }
  bool UntouchedFrom(UINTN Byte) const {
    for (UINTN Index = Byte; Index < Bytes; ++Index) {
      if (Block[Index] != Canary) return false;
    }
    return true;
  }
  UINTN Bytes;
  std::unique_ptr<UINT8[]> Block;
};

UINTN RunEngine(OutputBuffer &Out, UINTN Size, UINT32 Flags, const VOID *FormatText, std::vector<UINT64> &Slots) {
  return FormatEngine(Out.Block.get(), Size, Flags, FormatText, reinterpret_cast<VA_LIST>(Slots.data()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInput Input(Data, Size);
  UINT8 Mode = Input.Byte();
  UINT32 Flags = ((Mode & 1) != 0 ? FormatFlagUcs2Output : 0) | ((Mode & 2) != 0 ? FormatFlagUcs2Format : 0);
  UINTN FormatSize = (Mode & 2) != 0 ? 2 : 1;
  UINTN OutputSize = (Mode & 1) != 0 ? 2 : 1;
  UINTN BufferSize = Input.Word() % 300;
  UINTN FormatLength = Input.Word() % (Input.Remaining() / FormatSize + 1);

  std::vector<CHAR16> Format;
  for (UINTN Index = 0; Index < FormatLength; ++Index) Format.push_back(FormatSize == 2 ? Input.Word() : Input.Byte());
  std::unique_ptr<UINT8[]> FormatText(new UINT8[(FormatLength + 1) * FormatSize]);
  for (UINTN Index = 0; Index <= FormatLength; ++Index) {
    CHAR16 Character = Index < FormatLength ? Format[Index] : 0;
    FormatText[Index * FormatSize] = static_cast<UINT8>(Character);
    if (FormatSize == 2) FormatText[Index * FormatSize + 1] = static_cast<UINT8>(Character >> 8);
  }

  ArgumentStore Store;
  std::vector<UINT64> Slots;
  for (Argument Kind : ArgumentsOf(Format)) {
    switch (Kind) {
      case Argument::None:
        break;
      case Argument::Integer:
        Slots.push_back(Input.Quad());
        break;
      case Argument::Ucs2String:
        Slots.push_back(Store.Ucs2String(Input.Byte()));
        break;
      case Argument::AsciiString:
        Slots.push_back(Store.AsciiString(Input.Byte()));
        break;
      case Argument::Guid:
        Slots.push_back(Store.Guid(Input));
        break;
      case Argument::Time:
        Slots.push_back(Store.Time(Input));
        break;
    }
  }
  // Exactly the slots the format reads: one more read is past the block.
  std::vector<UINT64> Exact(Slots);

  OutputBuffer Out(BufferSize, OutputSize);
  UINTN Count = RunEngine(Out, BufferSize, Flags, FormatText.get(), Exact);
  if (BufferSize == 0) {
    FUZZ_CHECK(Count == 0);
    FUZZ_CHECK(Out.UntouchedFrom(0));
    FUZZ_CHECK(FormatEngine(nullptr, 10, Flags, FormatText.get(), reinterpret_cast<VA_LIST>(Exact.data())) == 0);
    return 0;
  }
  FUZZ_CHECK(Count < BufferSize);
  for (UINTN Byte = 0; Byte < OutputSize; ++Byte) FUZZ_CHECK(Out.Block[Count * OutputSize + Byte] == 0);
  FUZZ_CHECK(Out.UntouchedFrom((Count + 1) * OutputSize));

  std::vector<UINT64> Again(Slots);
  OutputBuffer Large(LargeSize, OutputSize);
  UINTN LargeCount = RunEngine(Large, LargeSize, Flags, FormatText.get(), Again);
  FUZZ_CHECK(LargeCount < LargeSize);
  FUZZ_CHECK(Count == (LargeCount < BufferSize - 1 ? LargeCount : BufferSize - 1));
  FUZZ_CHECK(memcmp(Out.Block.get(), Large.Block.get(), Count * OutputSize) == 0);
  return 0;
}
