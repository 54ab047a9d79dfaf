// Shared by the device path tests: a fixture that checks the pool after each
// test, and conversions compared as whole byte arrays.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devpath/device_path_text.h"
#include "simulator/firmware_simulator.h"
#include "support/pool.h"

using Bytes = std::vector<uint8_t>;

inline std::string HexText(const Bytes &Data) {
  std::string Text;
  char Byte[4];
  for (uint8_t Value : Data) {
    snprintf(Byte, sizeof(Byte), "%02X ", Value);
    Text += Byte;
  }
  return Text;
}

inline Bytes PathBytes(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  const uint8_t *Start = reinterpret_cast<const uint8_t *>(Path);
  return Bytes(Start, Start + MeasureDevicePath(Path));
}

inline Bytes NodeBytesOf(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  const uint8_t *Start = reinterpret_cast<const uint8_t *>(Node);
  return Bytes(Start, Start + NodeLength(Node));
}

// The path a text converts to; empty when the conversion fails.
inline Bytes ConvertedPath(const char16_t *Text) {
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  if (ConvertTextToDevicePath(Text, &Path) != EFI_SUCCESS || Path == nullptr) return {};
  Bytes Result = PathBytes(Path);
  FreeBuffer(Path);
  return Result;
}

struct PathCase {
  int Line;
  const char16_t *Text;
  Bytes Expected;
};

inline void ExpectPaths(const std::vector<PathCase> &Cases) {
  for (const PathCase &Case : Cases) {
    SCOPED_TRACE(Case.Line);
    EXPECT_EQ(HexText(ConvertedPath(Case.Text)), HexText(Case.Expected));
  }
}

class DevicePathTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(Sim.Pool().Faults().empty());
    EXPECT_TRUE(Sim.Pool().LiveBlocks().empty()) << "leaked pool blocks";
  }
  FirmwareSimulator Sim;
};
