// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/free_space.h"

namespace {

// Decides whether the ESP can take a new image and puts the answer in one line. CheckFreeSpace
// compares the image's size in whole blocks, plus one block of slack, with the free space and the
// room of the leftovers. When that falls short it looks up the previous staging's file, to tell
// how much a cancel would free. SizeText words the amounts.
uint64_t RoundUp(uint64_t Value, uint64_t Unit) { return Unit == 0 ? Value : (Value + Unit - 1) / Unit * Unit; }

// The room the previous staging's file takes, 0 when it is not one.
uint64_t PreviousStagingRoom(SystemCalls &Os, const Folder &Esp, const PendingStaging &Previous) {
  struct stat Found {};
  std::string Failure;
  if (Previous.FileName.empty() || !IsStagedFile(Os, Esp, Previous.FileName, false, &Found, &Failure)) return 0;
  // st_blocks counts units of 512 bytes whatever the file system's block size, so this is the room
  // taken on disk, not the file's length.
  return static_cast<uint64_t>(Found.st_blocks) * 512;
}

}  // namespace

CheckLine CheckFreeSpace(SystemCalls &Os, const Folder &Esp, uint64_t ImageSize, const std::vector<Leftover> &Leftovers,
                         const PendingStaging &Previous) {
  // Starts as failed, so the early returns just set the reason.
  CheckLine Line{"ESP " + Esp.Path, Verdict::Fail, "", true};
  uint64_t Free = 0, Block = 0;
  bool ReadOnly = false;
  int Error = Os.MountState(Esp.Handle.Fd, &Free, &Block, &ReadOnly);
  if (Error != 0) {
    Line.Reason = StepFailure("reading its free space", Error);
    return Line;
  }
  if (ReadOnly) {
    Line.Reason = "mounted read-only";
    return Line;
  }
  for (const Leftover &File : Leftovers) Free += File.Allocated;
  // An image of 10000 bytes on 4096-byte blocks needs 12288 + 4096 = 16384 bytes.
  uint64_t Needed = RoundUp(ImageSize, Block) + Block;
  if (Needed <= Free) {
    Line.Result = Verdict::Pass;
    Line.Reason = SizeText(Needed) + " needed, " + SizeText(Free) + " free";
    return Line;
  }
  Line.Reason = "has " + SizeText(Free) + " free, and this staging needs " + SizeText(Needed) + " (the image of " +
                SizeText(ImageSize) + " and the file system's slack)";
  uint64_t Previously = PreviousStagingRoom(Os, Esp, Previous);
  if (Previously != 0) {
    Line.Reason += "; the previous staging's file stays until the new one is committed: capsule-stage cancel frees "
                   "its " + SizeText(Previously) + " first";
  }
  return Line;
}

std::string SizeText(uint64_t Bytes) {
  static const char *const Units[] = {"kB", "MB", "GB", "TB"};
  if (Bytes < 1000) return std::to_string(Bytes) + (Bytes == 1 ? " byte" : " bytes");
  uint64_t Scale = 1000;
  size_t Unit = 0;
  // Stops at the last unit, so larger sizes stay in TB. 20000000 bytes reach a Scale of 1000000
  // and give 200 tenths, "20.0 MB".
  while (Unit + 1 < sizeof(Units) / sizeof(Units[0]) && Bytes >= Scale * 1000) {
    Scale *= 1000;
    ++Unit;
  }
  // Tenths, rounded to the nearest.
  uint64_t Tenths = (Bytes + Scale / 20) / (Scale / 10);
  return std::to_string(Tenths / 10) + "." + std::to_string(Tenths % 10) + " " + Units[Unit];
}
