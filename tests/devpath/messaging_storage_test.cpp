#include "devpath/messaging_storage_nodes.h"

#include <string>

#include "support/text_readers.h"
#include "tests/devpath/device_path_test_support.h"

namespace {

using MessagingStorageTest = DevicePathTest;

TEST_F(MessagingStorageTest, AtaReadsWordsOrNumbers) {
  ExpectPaths({
      {__LINE__, u"Ata(Primary,Slave,0)",
       {0x03, 0x01, 0x08, 0x00,  // ATAPI, 8 bytes
        0x00,                    // primary
        0x01,                    // slave
        0x00, 0x00,              // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Ata(Secondary,Master,0x1234)",
       {0x03, 0x01, 0x08, 0x00,  // ATAPI, 8 bytes
        0x01,                    // secondary
        0x00,                    // master
        0x34, 0x12,              // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Ata(1,0,3)",
       {0x03, 0x01, 0x08, 0x00,  // ATAPI, 8 bytes
        0x01,                    // 1 as a number
        0x00,                    // 0 as a number
        0x03, 0x00,              // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
      // A word in other letter case is no word: "primary" reads as 0, "slave" too.
      {__LINE__, u"Ata(secondary,slave,0)",
       {0x03, 0x01, 0x08, 0x00,  // ATAPI, 8 bytes
        0x00,                    // no digits
        0x00,                    // no digits
        0x00, 0x00,              // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
      // A blank spoils a word but not a number.
      {__LINE__, u"Ata(Primary, Slave, 5)",
       {0x03, 0x01, 0x08, 0x00,  // ATAPI, 8 bytes
        0x00,                    // primary
        0x00,                    // " Slave" is no word and has no digits
        0x05, 0x00,              // " 5"
        0x7F, 0xFF, 0x04, 0x00}},
      // Numbers keep their low-order bits.
      {__LINE__, u"Ata(256,257,65537)",
       {0x03, 0x01, 0x08, 0x00,  // ATAPI, 8 bytes
        0x00,                    // 256
        0x01,                    // 257
        0x01, 0x00,              // 65537
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Ata()",
       {0x03, 0x01, 0x08, 0x00,  // ATAPI, 8 bytes
        0x00, 0x00, 0x00, 0x00,  // every field empty
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(MessagingStorageTest, ScsiUsbUfsAndOneByteNodes) {
  ExpectPaths({
      {__LINE__, u"Scsi(0x1F,65535)",
       {0x03, 0x02, 0x08, 0x00,  // SCSI, 8 bytes
        0x1F, 0x00,              // target
        0xFF, 0xFF,              // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Scsi()",
       {0x03, 0x02, 0x08, 0x00,  // SCSI, 8 bytes
        0x00, 0x00,              // target
        0x00, 0x00,              // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Scsi(65536,65537,9)",
       {0x03, 0x02, 0x08, 0x00,  // SCSI, 8 bytes; the third parameter is ignored
        0x00, 0x00,              // 65536
        0x01, 0x00,              // 65537
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"USB(300,1)",
       {0x03, 0x05, 0x06, 0x00,  // USB, 6 bytes
        0x2C,                    // parent port 300 modulo 256
        0x01,                    // interface
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"USB(0X0a,0x00FF)",
       {0x03, 0x05, 0x06, 0x00,  // USB, 6 bytes
        0x0A,                    // parent port
        0xFF,                    // interface
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"UFS(1,300)",
       {0x03, 0x19, 0x06, 0x00,  // UFS, 6 bytes
        0x01,                    // target id
        0x2C,                    // logical unit 300 modulo 256
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"SD(0x10)",
       {0x03, 0x1A, 0x05, 0x00,  // SD, 5 bytes
        0x10,                    // slot
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"SD(256)",
       {0x03, 0x1A, 0x05, 0x00,  // SD, 5 bytes
        0x00,                    // slot 256 modulo 256
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"eMMC(3)",
       {0x03, 0x1D, 0x05, 0x00,  // eMMC, 5 bytes
        0x03,                    // slot
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"eMMC(x3)",
       {0x03, 0x1D, 0x05, 0x00,  // eMMC, 5 bytes
        0x00,                    // no leading digit
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Unit(0x20)",
       {0x03, 0x11, 0x05, 0x00,  // device logical unit, 5 bytes
        0x20,                    // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Unit(257)",
       {0x03, 0x11, 0x05, 0x00,  // device logical unit, 5 bytes
        0x01,                    // 257 modulo 256
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(MessagingStorageTest, I2oAndI1394) {
  ExpectPaths({
      {__LINE__, u"I2O(0x12345678)",
       {0x03, 0x06, 0x08, 0x00,  // I2O, 8 bytes
        0x78, 0x56, 0x34, 0x12,  // target id
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"I2O(4294967296)",
       {0x03, 0x06, 0x08, 0x00,  // I2O, 8 bytes
        0x00, 0x00, 0x00, 0x00,  // 2^32 keeps its low 32 bits
        0x7F, 0xFF, 0x04, 0x00}},
      // The 1394 GUID is hexadecimal with or without its 0x.
      {__LINE__, u"I1394(10)",
       {0x03, 0x04, 0x10, 0x00,                          // 1394, 16 bytes
        0x00, 0x00, 0x00, 0x00,                          // reserved
        0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // GUID 0x10
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"I1394(0x0123456789abcdef)",
       {0x03, 0x04, 0x10, 0x00,                          // 1394, 16 bytes
        0x00, 0x00, 0x00, 0x00,                          // reserved
        0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01,  // GUID
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"I1394(10000000000000000)",
       {0x03, 0x04, 0x10, 0x00,                          // 1394, 16 bytes
        0x00, 0x00, 0x00, 0x00,                          // reserved
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 17 digits overflow
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"I1394(guid)",
       {0x03, 0x04, 0x10, 0x00,                          // 1394, 16 bytes
        0x00, 0x00, 0x00, 0x00,                          // reserved
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // no leading digit
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(MessagingStorageTest, FibreLittleEndianAndFibreExReversed) {
  ExpectPaths({
      {__LINE__, u"Fibre(0x0102,0)",
       {0x03, 0x03, 0x18, 0x00,                          // Fibre Channel, 24 bytes
        0x00, 0x00, 0x00, 0x00,                          // reserved
        0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // world wide name
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Fibre(0x1122334455667788,18446744073709551615)",
       {0x03, 0x03, 0x18, 0x00,                          // Fibre Channel, 24 bytes
        0x00, 0x00, 0x00, 0x00,                          // reserved
        0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // world wide name
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 2^64 - 1
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Fibre(0x10000000000000000,18446744073709551616)",
       {0x03, 0x03, 0x18, 0x00,                          // Fibre Channel, 24 bytes
        0x00, 0x00, 0x00, 0x00,                          // reserved
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // hexadecimal overflow
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // decimal overflow
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"FibreEx(0x0102,0)",
       {0x03, 0x15, 0x18, 0x00,                          // Fibre Channel Ex, 24 bytes
        0x00, 0x00, 0x00, 0x00,                          // reserved
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02,  // world wide name, reversed
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"FibreEx(0x1122334455667788,1)",
       {0x03, 0x15, 0x18, 0x00,                          // Fibre Channel Ex, 24 bytes
        0x00, 0x00, 0x00, 0x00,                          // reserved
        0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,  // world wide name, reversed
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,  // logical unit, reversed
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"FibreEx()",
       {0x03, 0x15, 0x18, 0x00,                          // Fibre Channel Ex, 24 bytes
        0x00, 0x00, 0x00, 0x00,                          // reserved
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // world wide name
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(MessagingStorageTest, InfinibandGuidAndIdentifiers) {
  ExpectPaths({
      {__LINE__, u"Infiniband(0x1,01234567-89AB-CDEF-0123-456789abcdef,2,0x1000000000000003,18446744073709551615)",
       {0x03, 0x09, 0x30, 0x00,                          // InfiniBand, 48 bytes
        0x01, 0x00, 0x00, 0x00,                          // resource flags
        0x67, 0x45, 0x23, 0x01, 0xAB, 0x89, 0xEF, 0xCD,  // GUID, first half
        0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,  // GUID, second half
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // service id
        0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,  // target port id
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // device id
        0x7F, 0xFF, 0x04, 0x00}},
      // A GUID text that the reader rejects leaves its 16 bytes zero.
      {__LINE__, u"Infiniband(4294967297,01234567-89AB-CDEF-0123-456789ABCDE,1,2,3)",
       {0x03, 0x09, 0x30, 0x00,                          // InfiniBand, 48 bytes
        0x01, 0x00, 0x00, 0x00,                          // 2^32 + 1 keeps its low 32 bits
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // rejected GUID
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // rejected GUID
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // service id
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // target port id
        0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // device id
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(MessagingStorageTest, SasNodeCarriesTheSasGuid) {
  ExpectPaths({
      {__LINE__, u"SAS(0x0102,0,0,NoTopology,0,0,0,0)",
       {0x03, 0x0A, 0x2C, 0x00,                          // vendor-defined messaging, 44 bytes
        0xB4, 0xDD, 0x87, 0xD4, 0x8B, 0x00, 0xD9, 0x11,  // SAS GUID, first half
        0xAF, 0xDC, 0x00, 0x10, 0x83, 0xFF, 0xCA, 0x4D,  // SAS GUID, second half
        0x00, 0x00, 0x00, 0x00,                          // reserved
        0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // SAS address
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // logical unit
        0x00, 0x00,                                      // no topology
        0x00, 0x00,                                      // relative target port
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"SAS(0x5000C500A1B2C3D4,1,0x1234,SATA,External,Expanded,3,0x9)",
       {0x03, 0x0A, 0x2C, 0x00,                          // vendor-defined messaging, 44 bytes
        0xB4, 0xDD, 0x87, 0xD4, 0x8B, 0x00, 0xD9, 0x11,  // SAS GUID, first half
        0xAF, 0xDC, 0x00, 0x10, 0x83, 0xFF, 0xCA, 0x4D,  // SAS GUID, second half
        0x09, 0x00, 0x00, 0x00,                          // reserved from the eighth parameter
        0xD4, 0xC3, 0xB2, 0xA1, 0x00, 0xC5, 0x00, 0x50,  // SAS address
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // logical unit
        0x72, 0x02,                                      // SATA, external, expanded, bay 3
        0x34, 0x12,                                      // relative target port
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"SAS()",
       {0x03, 0x0A, 0x2C, 0x00,                          // vendor-defined messaging, 44 bytes
        0xB4, 0xDD, 0x87, 0xD4, 0x8B, 0x00, 0xD9, 0x11,  // SAS GUID, first half
        0xAF, 0xDC, 0x00, 0x10, 0x83, 0xFF, 0xCA, 0x4D,  // SAS GUID, second half
        0x00, 0x00, 0x00, 0x00,                          // reserved
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // SAS address
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // logical unit
        0x00, 0x00,                                      // empty device type reads as 0
        0x00, 0x00,                                      // relative target port
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(MessagingStorageTest, SasExReversesAddressAndLogicalUnit) {
  ExpectPaths({
      {__LINE__, u"SasEx(0x0102,0,0,NoTopology,0,0,0)",
       {0x03, 0x16, 0x18, 0x00,                          // SAS Ex, 24 bytes
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02,  // SAS address, reversed
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // logical unit
        0x00, 0x00,                                      // no topology
        0x00, 0x00,                                      // relative target port
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"SasEx(0x1122334455667788,0x0A0B,0x1234,SATA,External,Expanded,3)",
       {0x03, 0x16, 0x18, 0x00,                          // SAS Ex, 24 bytes
        0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,  // SAS address, reversed
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x0B,  // logical unit, reversed
        0x72, 0x02,                                      // SATA, external, expanded, bay 3
        0x34, 0x12,                                      // relative target port
        0x7F, 0xFF, 0x04, 0x00}},
      // SasEx has no reserved field: an eighth parameter is ignored.
      {__LINE__, u"SasEx(18446744073709551616,0,70000,SAS,Internal,Direct,0,0x55)",
       {0x03, 0x16, 0x18, 0x00,                          // SAS Ex, 24 bytes
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // decimal overflow
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // logical unit
        0x01, 0x00,                                      // SAS without bay
        0x70, 0x11,                                      // 70000 keeps its low 16 bits
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(MessagingStorageTest, SasTopologyWord) {
  struct Case {
    int Line;
    const CHAR16 *DeviceType;
    const CHAR16 *Location;
    const CHAR16 *Connection;
    const CHAR16 *DriveBay;
    UINT16 Expected;
  };
  // Null stands for a text that must not be read.
  const Case Cases[] = {
      {__LINE__, u"NoTopology", nullptr, nullptr, nullptr, 0x0000},
      {__LINE__, u"5", nullptr, nullptr, nullptr, 0x0005},
      {__LINE__, u"0x12345", nullptr, nullptr, nullptr, 0x2345},
      {__LINE__, u"sata", nullptr, nullptr, nullptr, 0x0000},
      {__LINE__, u"", nullptr, nullptr, nullptr, 0x0000},
      {__LINE__, u"SATA", u"External", u"Expanded", u"3", 0x0272},
      {__LINE__, u"SAS", u"Internal", u"Direct", u"0", 0x0001},
      {__LINE__, u"SAS", u"Internal", u"Direct", u"257", 0x0002},
      {__LINE__, u"SAS", u"Internal", u"Direct", u"256", 0xFF02},
      {__LINE__, u"SAS", u"Internal", u"Direct", u"65536", 0x0001},
      {__LINE__, u"SATA", u"", u"", u"", 0x0011},
      {__LINE__, u"SATA", u"external", u"expanded", u"1", 0x0012},
      {__LINE__, u"SAS", u"3", u"7", u"1", 0x00E2},
      {__LINE__, u"SAS", u"2", u"6", u"1", 0x0082},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    EXPECT_EQ(EncodeSasTopology(C.DeviceType, C.Location, C.Connection, C.DriveBay), C.Expected);
  }
}

TEST_F(MessagingStorageTest, NvmeEui64StoresTheFirstSegmentLast) {
  ExpectPaths({
      {__LINE__, u"NVMe(1,01-02-03-04-05-06-07-08)",
       {0x03, 0x17, 0x10, 0x00,                          // NVMe namespace, 16 bytes
        0x01, 0x00, 0x00, 0x00,                          // namespace id
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // EUI-64
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"NVMe(5,01-02-03)",
       {0x03, 0x17, 0x10, 0x00,                          // NVMe namespace, 16 bytes
        0x05, 0x00, 0x00, 0x00,                          // namespace id
        0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x02, 0x01,  // missing segments are 0
        0x7F, 0xFF, 0x04, 0x00}},
      // Each segment is hexadecimal with or without 0x and keeps its low byte;
      // text after the eighth segment is ignored.
      {__LINE__, u"NVMe(0xFFFFFFFF,0x1A-ab-1FF-0-x-zz-0x-7-99)",
       {0x03, 0x17, 0x10, 0x00,  // NVMe namespace, 16 bytes
        0xFF, 0xFF, 0xFF, 0xFF,  // namespace id
        0x07,                    // segment 8: 7
        0x00,                    // segment 7: 0x without digits
        0x00,                    // segment 6: zz
        0x00,                    // segment 5: x without a 0 in front
        0x00,                    // segment 4: 0
        0xFF,                    // segment 3: 1FF keeps its low byte
        0xAB,                    // segment 2: ab
        0x1A,                    // segment 1: 0x1A
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"NVMe(1,--05-)",
       {0x03, 0x17, 0x10, 0x00,                          // NVMe namespace, 16 bytes
        0x01, 0x00, 0x00, 0x00,                          // namespace id
        0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00,  // empty segments are 0
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"NVMe(1,11111111111111111-2)",
       {0x03, 0x17, 0x10, 0x00,                          // NVMe namespace, 16 bytes
        0x01, 0x00, 0x00, 0x00,                          // namespace id
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xFF,  // overflow keeps all ones' low byte
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"NVMe()",
       {0x03, 0x17, 0x10, 0x00,                          // NVMe namespace, 16 bytes
        0x00, 0x00, 0x00, 0x00,                          // namespace id
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // EUI-64
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(MessagingStorageTest, SataPortMultiplierDefaultsToDirect) {
  ExpectPaths({
      {__LINE__, u"Sata(1,,0)",
       {0x03, 0x12, 0x0A, 0x00,  // SATA, 10 bytes
        0x01, 0x00,              // HBA port
        0xFF, 0xFF,              // empty: no port multiplier
        0x00, 0x00,              // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Sata(1,0,0)",
       {0x03, 0x12, 0x0A, 0x00,  // SATA, 10 bytes
        0x01, 0x00,              // HBA port
        0x00, 0x00,              // port multiplier port 0
        0x00, 0x00,              // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Sata(1, ,0)",
       {0x03, 0x12, 0x0A, 0x00,  // SATA, 10 bytes
        0x01, 0x00,              // HBA port
        0x00, 0x00,              // a blank is not empty: no digits, 0
        0x00, 0x00,              // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Sata(0x10000,0x8000,65535)",
       {0x03, 0x12, 0x0A, 0x00,  // SATA, 10 bytes
        0x00, 0x00,              // 0x10000 keeps its low 16 bits
        0x00, 0x80,              // port multiplier port
        0xFF, 0xFF,              // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Sata()",
       {0x03, 0x12, 0x0A, 0x00,  // SATA, 10 bytes
        0x00, 0x00,              // HBA port
        0xFF, 0xFF,              // missing: no port multiplier
        0x00, 0x00,              // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(MessagingStorageTest, MsgBuildsAnyMessagingNode) {
  ExpectPaths({
      {__LINE__, u"Msg(5,0A0B)",
       {0x03, 0x05, 0x06, 0x00,  // USB, 6 bytes
        0x0A, 0x0B,              // data
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Msg(0x117,0a0)",
       {0x03, 0x17, 0x05, 0x00,  // subtype keeps its low 8 bits; odd last digit ignored
        0x0A,                    // data
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Msg(18,0G)",
       {0x03, 0x12, 0x05, 0x00,  // SATA subtype, 5 bytes
        0x00,                    // rejected data stays zero
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Msg(5)",
       {0x03, 0x05, 0x04, 0x00,  // header only
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(MessagingStorageTest, MsgNodeOfMoreThan65535BytesIsRefused) {
  struct Case {
    int Line;
    size_t DataBytes;
    EFI_STATUS Expected;
  };
  const Case Cases[] = {{__LINE__, 65531, EFI_SUCCESS}, {__LINE__, 65532, EFI_BAD_BUFFER_SIZE}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    std::u16string Text = u"Msg(5," + std::u16string(2 * C.DataBytes, u'A') + u")";
    EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
    EXPECT_EQ(ConvertTextToDevicePath(Text.c_str(), &Path), C.Expected);
    if (C.Expected == EFI_SUCCESS) {
      ASSERT_NE(Path, nullptr);
      Bytes Whole = PathBytes(Path);
      ASSERT_EQ(Whole.size(), 4 + C.DataBytes + 4);
      EXPECT_EQ(Whole[2] | (Whole[3] << 8), 0xFFFF);
      EXPECT_EQ(Whole[4 + C.DataBytes - 1], 0xAA);
      FreeBuffer(Path);
    } else {
      EXPECT_EQ(Path, nullptr);
    }
  }
}

TEST_F(MessagingStorageTest, NodesCombineWithHardwareAndAcpiNodes) {
  ExpectPaths({
      {__LINE__, u"PciRoot(0)/Pci(2,0)/Sata(0,0xFFFF,0)",
       {0x02, 0x01, 0x0C, 0x00, 0xD0, 0x41, 0x03, 0x0A, 0x00, 0x00, 0x00, 0x00,  // PciRoot(0)
        0x01, 0x01, 0x06, 0x00, 0x00, 0x02,                                      // Pci(2,0)
        0x03, 0x12, 0x0A, 0x00,                                                  // SATA, 10 bytes
        0x00, 0x00,                                                              // HBA port
        0xFF, 0xFF,                                                              // port multiplier port
        0x00, 0x00,                                                              // logical unit
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"PciRoot(0x0)/Pci(0x1D,0x0)/USB(1,0)/Unit(2),PciRoot(0)/Pci(0x1,0x0)/NVMe(1,01-02-03-04-05-06-07-08)",
       {0x02, 0x01, 0x0C, 0x00, 0xD0, 0x41, 0x03, 0x0A, 0x00, 0x00, 0x00, 0x00,  // PciRoot(0)
        0x01, 0x01, 0x06, 0x00, 0x00, 0x1D,                                      // Pci(0x1D,0)
        0x03, 0x05, 0x06, 0x00, 0x01, 0x00,                                      // USB(1,0)
        0x03, 0x11, 0x05, 0x00, 0x02,                                            // Unit(2)
        0x7F, 0x01, 0x04, 0x00,                                                  // end of instance
        0x02, 0x01, 0x0C, 0x00, 0xD0, 0x41, 0x03, 0x0A, 0x00, 0x00, 0x00, 0x00,  // PciRoot(0)
        0x01, 0x01, 0x06, 0x00, 0x00, 0x01,                                      // Pci(1,0)
        0x03, 0x17, 0x10, 0x00,                                                  // NVMe namespace
        0x01, 0x00, 0x00, 0x00,                                                  // namespace id
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,                          // EUI-64
        0x7F, 0xFF, 0x04, 0x00}},
      // A keyword in other letter case is no keyword: the node is a file path.
      {__LINE__, u"Pci(1,1)/sata(0)",
       {0x01, 0x01, 0x06, 0x00, 0x01, 0x01,  // Pci(1,1)
        0x04, 0x04, 0x14, 0x00,              // File Path, 20 bytes
        's', 0, 'a', 0, 't', 0, 'a', 0, '(', 0, '0', 0, ')', 0, 0, 0,
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(MessagingStorageTest, AllocationFailureGivesNullAndLeaksNothing) {
  const CHAR16 *Text =
      u"PciRoot(0)/Pci(2,0)/Sata(0,,0)/Scsi(1,2),PciRoot(0)/Pci(3,0)/SAS(1,2,3,SATA,External,Direct,1,0)/"
      u"SasEx(1,2,3,SAS,Internal,Expanded,2)/NVMe(1,01-02)/Infiniband(0,01234567-89AB-CDEF-0123-456789ABCDEF,1,2,3)/"
      u"Fibre(1,2)/FibreEx(1,2)/I1394(1)/USB(1,2)/I2O(1)/UFS(1,2)/SD(1)/eMMC(1)/Unit(1)/Ata(Primary,Master,0)/"
      u"Msg(5,0102)";
  UINTN Before = Sim.Pool().AllocationAttempts();
  ASSERT_FALSE(ConvertedPath(Text).empty());
  UINTN Attempts = Sim.Pool().AllocationAttempts() - Before;
  ASSERT_GE(Attempts, 17u) << "one allocation at least per node of the family";
  for (UINTN Failing = 1; Failing <= Attempts; ++Failing) {
    SCOPED_TRACE(Failing);
    Sim.Pool().FailAllocation(Failing);
    EFI_DEVICE_PATH_PROTOCOL Stale{};
    EFI_DEVICE_PATH_PROTOCOL *Path = &Stale;
    EXPECT_EQ(ConvertTextToDevicePath(Text, &Path), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(Path, nullptr);
    EXPECT_TRUE(Sim.Pool().LiveBlocks().empty());
  }
  Sim.Pool().FailAllocation(0);
}

// Every keyword of the family reaches its own parser and builds a Messaging
// node of its subtype and length.
TEST_F(MessagingStorageTest, KeywordTableRowsBuildTheirNodes) {
  struct Case {
    int Line;
    const CHAR16 *Keyword;
    const CHAR16 *Parameters;
    UINT8 SubType;
    UINT16 Length;
  };
  const Case Cases[] = {
      {__LINE__, u"Msg", u"5,0A0B", 0x05, 6},  {__LINE__, u"Ata", u"", 0x01, 8},
      {__LINE__, u"Scsi", u"", 0x02, 8},       {__LINE__, u"Fibre", u"", 0x03, 24},
      {__LINE__, u"FibreEx", u"", 0x15, 24},   {__LINE__, u"I1394", u"", 0x04, 16},
      {__LINE__, u"USB", u"", 0x05, 6},        {__LINE__, u"I2O", u"", 0x06, 8},
      {__LINE__, u"Infiniband", u"", 0x09, 48}, {__LINE__, u"SAS", u"", 0x0A, 44},
      {__LINE__, u"SasEx", u"", 0x16, 24},     {__LINE__, u"NVMe", u"", 0x17, 16},
      {__LINE__, u"UFS", u"", 0x19, 6},        {__LINE__, u"SD", u"", 0x1A, 5},
      {__LINE__, u"eMMC", u"", 0x1D, 5},       {__LINE__, u"Unit", u"", 0x11, 5},
      {__LINE__, u"Sata", u"", 0x12, 10},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    const NodeKeyword *Row = nullptr;
    for (UINTN Index = 0; Index < NodeKeywordCount; ++Index) {
      if (CompareText(NodeKeywordTable[Index].Keyword, C.Keyword) == 0) Row = &NodeKeywordTable[Index];
    }
    ASSERT_NE(Row, nullptr);
    std::u16string Parameters = C.Parameters;
    EFI_DEVICE_PATH_PROTOCOL *Node = nullptr;
    ASSERT_EQ(Row->Parser(&Parameters[0], &Node), EFI_SUCCESS);
    ASSERT_NE(Node, nullptr);
    EXPECT_EQ(Node->Type, MESSAGING_DEVICE_PATH);
    EXPECT_EQ(Node->SubType, C.SubType);
    EXPECT_EQ(NodeLength(Node), C.Length);
    FreeBuffer(Node);
  }
}

}  // namespace
