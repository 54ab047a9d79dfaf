// SPDX-License-Identifier: BSD-2-Clause
// Host helper of the rig's scripts: prints the consumers' own tables, so that
// a scenario or a power-cut story is defined once, in C++
// (test_consumer/scenarios.h, power_cut_consumer/cut_stories.h).
//   rig-tables scenarios ARCH   the scenarios that run on ARCH (x86_64 or
//                               aarch64), one a line, in the table's order:
//                               NAME RUN DISKS BETWEEN STAGING FILTER CONNECT DEBUG
//       RUN      two-boots, c-consumer, host-staged or linux
//       DISKS    the disks on ARCH (scenarios.h)
//       BETWEEN  what the host does between the boots, "-" for nothing
//       STAGING  the volume the staging must choose: first-writable, its
//                index, or none (no volume passes the driver's filter)
//       FILTER, CONNECT  the driver's VOLUME_FILTER_PATH and CONNECT_LIST, "-"
//                for none; DEBUG  its DEBUG_TO_CONSOLE, ON or OFF
//   rig-tables stories          the power-cut stories' names, one a line
// Exit status: 0 printed, 1 a field that the scripts could not read back
// (empty or holding a blank), 2 usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "uboot_rig/power_cut_consumer/cut_stories.h"
#include "uboot_rig/test_consumer/scenarios.h"

namespace {

const char *RunName(RigRun Run) {
  switch (Run) {
    case RigRun::TwoBoots: return "two-boots";
    case RigRun::CConsumer: return "c-consumer";
    case RigRun::HostStaged: return "host-staged";
    case RigRun::Linux: return "linux";
  }
  return "unknown";
}

std::string Field(const char *Text) { return Text == nullptr ? "-" : Text; }

std::string StagingVolume(const Scenario &Row) {
  if (Row.Expected == Retrieval::NothingStaged) return "none";
  if (Row.Rig.StagingVolume < 0) return "first-writable";
  return std::to_string(Row.Rig.StagingVolume);
}

// The scripts split the lines at blanks.
bool Readable(const std::vector<std::string> &Fields) {
  for (const std::string &Text : Fields) {
    if (Text.empty() || Text.find_first_of(" \t\n") != std::string::npos) return false;
  }
  return true;
}

int PrintFields(const std::vector<std::string> &Fields) {
  if (!Readable(Fields)) {
    std::fprintf(stderr, "rig-tables: a field of %s is empty or holds a blank\n", Fields[0].c_str());
    return 1;
  }
  for (size_t Index = 0; Index < Fields.size(); ++Index) {
    std::printf("%s%s", Index == 0 ? "" : " ", Fields[Index].c_str());
  }
  std::printf("\n");
  return 0;
}

int PrintScenarios(bool Aarch64) {
  for (const Scenario &Row : Scenarios) {
    const CHAR8 *Disks = Aarch64 ? Row.Rig.Disks.Aarch64 : Row.Rig.Disks.X86_64;
    if (Disks == nullptr) continue;
    const DriverSettings &Driver = Row.Rig.Driver;
    std::vector<std::string> Fields = {Row.Name, RunName(Row.Rig.Run), Disks, Field(Row.Rig.BetweenBoots),
                                       StagingVolume(Row), Field(Driver.VolumeFilter), Field(Driver.ConnectList),
                                       Driver.DebugToConsole ? "ON" : "OFF"};
    if (PrintFields(Fields) != 0) return 1;
  }
  return 0;
}

int PrintStories() {
  for (const CutStory &Story : CutStories) {
    if (PrintFields({Story.Name}) != 0) return 1;
  }
  return 0;
}

}  // namespace

int main(int Count, char **Arguments) {
  if (Count == 3 && std::strcmp(Arguments[1], "scenarios") == 0 &&
      (std::strcmp(Arguments[2], "x86_64") == 0 || std::strcmp(Arguments[2], "aarch64") == 0)) {
    return PrintScenarios(std::strcmp(Arguments[2], "aarch64") == 0);
  }
  if (Count == 2 && std::strcmp(Arguments[1], "stories") == 0) return PrintStories();
  std::fprintf(stderr, "usage: rig-tables scenarios x86_64|aarch64\n       rig-tables stories\n");
  return 2;
}
