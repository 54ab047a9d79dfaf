// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/capsule_input.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "service/capsule_image.h"

namespace {

// Opens the capsules to stage, checks them and writes them out as one image. OpenCapsules fills a
// CapsuleSet with open files, their headers and the image's head; CheckUnchanged compares those
// files with what their paths name now; WriteImage sends head, headers and bodies through
// ImageOutput. The descriptors' read positions are shared state: OpenCapsule leaves each one
// behind its header, and WriteImage reads on from there, so a set can be written only once.
constexpr size_t CopyChunk = 1 << 20;

std::string OpenCapsule(SystemCalls &Os, const std::string &Path, CapsuleSource *Capsule) {
  std::string Shown = "capsule " + Path;
  Capsule->Path = Path;
  int Error = Os.Open(AT_FDCWD, Path, O_RDONLY | O_NONBLOCK, &Capsule->File.Fd);
  if (Error != 0) return StepFailure("opening " + Shown, Error);
  struct stat Status {};
  Error = Os.Stat(Capsule->File.Fd, &Status);
  if (Error != 0) return StepFailure("reading " + Shown, Error);
  if (!S_ISREG(Status.st_mode)) return Shown + " is not a regular file";
  uint64_t Size = static_cast<uint64_t>(Status.st_size);
  // This comes before the header is read, and it also guarantees that WriteImage can subtract the
  // header's size from the capsule's without wrapping.
  if (Size < sizeof(EFI_CAPSULE_HEADER)) {
    return Shown + " holds " + std::to_string(Size) + " bytes, fewer than the " +
           std::to_string(sizeof(EFI_CAPSULE_HEADER)) + " of a capsule header";
  }
  size_t Done = 0;
  Error = ReadFully(Os, Capsule->File.Fd, &Capsule->Header, sizeof(Capsule->Header), &Done);
  if (Error != 0) return StepFailure("reading " + Shown, Error);
  if (Done != sizeof(Capsule->Header)) return Shown + " ended while its header was read";
  UINT32 Declared = CapsuleSize(&Capsule->Header);
  // The sizes must be equal, not merely fit: a 5000-byte file that declares 4096 is refused. A
  // file of 4 GiB or more can never match a 32-bit size.
  if (Declared != Size) {
    return Shown + " holds " + std::to_string(Size) + " bytes, but its CapsuleImageSize is " +
           std::to_string(Declared);
  }
  return "";
}

// The image on its way to the file, gathered into pieces of CopyChunk bytes
// so that a small image takes one write.
class ImageOutput {
 public:
  // Shown is kept as a reference, so the caller's string must outlive this object.
  ImageOutput(SystemCalls &Os, int Fd, const std::string &Shown) : Os(Os), Fd(Fd), Shown(Shown), Piece(CopyChunk) {}

  std::string Add(const void *Bytes, size_t Size) {
    for (const UINT8 *From = static_cast<const UINT8 *>(Bytes); Size != 0;) {
      // Piece is flushed as soon as it is full, so there is room at this point and Count is never
      // 0. With 1048000 bytes used, 576 more fit and the rest goes into the next piece.
      size_t Count = std::min(Size, Piece.size() - Used);
      std::copy(From, From + Count, Piece.data() + Used);
      Used += Count, From += Count, Size -= Count;
      std::string Failure = Used == Piece.size() ? Flush() : "";
      if (!Failure.empty()) return Failure;
    }
    return "";
  }

  // Reads Size bytes of the capsule into the image.
  std::string Copy(CapsuleSource *Capsule, uint64_t Size) {
    while (Size != 0) {
      size_t Count = static_cast<size_t>(std::min<uint64_t>(Size, Piece.size() - Used));
      size_t Done = 0;
      // Reads straight into the free part of Piece, which saves a second copy, and behind whatever
      // Add left there.
      int Error = ReadFully(Os, Capsule->File.Fd, Piece.data() + Used, Count, &Done);
      if (Error != 0) return StepFailure("reading capsule " + Capsule->Path, Error);
      if (Done != Count) return "capsule " + Capsule->Path + " ended early: it changed after it was checked";
      Used += Count, Size -= Count;
      std::string Failure = Used == Piece.size() ? Flush() : "";
      if (!Failure.empty()) return Failure;
    }
    return "";
  }

  // Add and Copy call this only for a full piece, so whoever uses them must call it once more at
  // the end or the last bytes are lost.
  std::string Flush() {
    int Error = WriteAll(Os, Fd, Piece.data(), Used);
    Used = 0;
    return Error == 0 ? "" : StepFailure("writing the image to " + Shown, Error);
  }

 private:
  SystemCalls &Os;
  int Fd;
  const std::string &Shown;
  std::vector<UINT8> Piece;
  size_t Used = 0;
};

}  // namespace

std::string OpenCapsules(SystemCalls &Os, const std::vector<std::string> &Paths, CapsuleSet *Set) {
  if (Paths.size() > MaximumCapsuleCount) {
    return std::to_string(Paths.size()) + " capsules given; a capsule file holds at most " +
           std::to_string(MaximumCapsuleCount);
  }
  std::vector<EFI_CAPSULE_HEADER *> Headers;
  for (const std::string &Path : Paths) {
    // Headers keeps pointers into these elements. A deque leaves them in place when it grows at
    // the end; a vector could move them.
    CapsuleSource &Capsule = Set->Capsules.emplace_back(Os);
    std::string Failure = OpenCapsule(Os, Path, &Capsule);
    if (!Failure.empty()) return Failure;
    Headers.push_back(&Capsule.Header);
  }
  UINT8 Head[sizeof(CombinedCapsuleHeader)];
  UINTN HeadSize = sizeof(Head);
  // Each pointer leads to a header alone, with no capsule body behind it, so code called here must
  // not read past the headers.
  EFI_STATUS Status = MeasureCapsuleImage(Headers.data(), Headers.size(), &Set->ImageSize);
  // HeadSize goes in as the room in Head and comes back as the bytes used.
  if (!EFI_ERROR(Status)) Status = LayOutCapsuleImageHead(Headers.data(), Headers.size(), Head, &HeadSize);
  if (EFI_ERROR(Status)) return "the driver's capsule image code refuses the capsules";
  Set->Head.assign(Head, Head + HeadSize);
  if (Set->ImageSize > MaximumImageSize) {
    return "the capsules make an image of " + std::to_string(Set->ImageSize) +
           " bytes; a file on FAT and the record's 32-bit image size hold at most " +
           std::to_string(MaximumImageSize);
  }
  return "";
}

std::string CheckUnchanged(SystemCalls &Os, const CapsuleSet &Set) {
  for (const CapsuleSource &Capsule : Set.Capsules) {
    Descriptor Again(Os);
    struct stat Held {}, Named {};
    // A file replaced under the same path differs in device or inode, one rewritten in place in
    // size or modification time. A failed call counts as a change too.
    bool Same = Os.Stat(Capsule.File.Fd, &Held) == 0 &&
                Os.Open(AT_FDCWD, Capsule.Path, O_RDONLY | O_NONBLOCK, &Again.Fd) == 0 &&
                Os.Stat(Again.Fd, &Named) == 0 && Held.st_dev == Named.st_dev && Held.st_ino == Named.st_ino &&
                Held.st_size == Named.st_size && Held.st_mtim.tv_sec == Named.st_mtim.tv_sec &&
                Held.st_mtim.tv_nsec == Named.st_mtim.tv_nsec;
    if (!Same) return "capsule " + Capsule.Path + " changed while it was checked; nothing is staged";
  }
  return "";
}

std::string WriteImage(SystemCalls &Os, CapsuleSet *Set, int Fd, const std::string &Shown) {
  ImageOutput Output(Os, Fd, Shown);
  std::string Failure = Output.Add(Set->Head.data(), Set->Head.size());
  for (CapsuleSource &Capsule : Set->Capsules) {
    // The header is written from memory, since the descriptor already stands behind it; these are
    // also the very bytes that were checked.
    if (Failure.empty()) Failure = Output.Add(&Capsule.Header, sizeof(Capsule.Header));
    if (Failure.empty()) Failure = Output.Copy(&Capsule, CapsuleSize(&Capsule.Header) - sizeof(Capsule.Header));
  }
  return Failure.empty() ? Output.Flush() : Failure;
}
