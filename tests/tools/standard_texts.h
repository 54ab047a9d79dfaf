// SPDX-License-Identifier: BSD-2-Clause
// The standard text of one node of each keyword of the node table, in the
// table's order, as the devpath tool prints it for the node's bytes, and one
// of the File Path node that no keyword builds. GUID1 and GUID2 stand for
// two GUIDs (WithGuids).
#pragma once

#include <string>
#include <vector>

// Holds the expected output for device path nodes as a list of texts, together with the helper
// that completes them. Rows that contain a GUID carry the mark GUID1 instead of its digits, so a
// row must go through WithGuids before it is compared with real output or fed to the tool. GUID2
// occurs in no row and serves texts that callers write themselves. Rows are matched to the node
// table by position, so a new keyword's row has to go in at the same place as in the table.
inline const std::vector<std::string> StandardTexts = {
    "Path(127,2,01)",  // an end node that ends nothing: no other row prints it
    "HardwarePath(9,0102)",
    "Pci(0x1F,0x2)",
    "PcCard(0x1)",
    "MemoryMapped(0xB,0x1000,0x1FFF)",
    "VenHw(GUID1,0102)",
    "Ctrl(0x0)",
    "BMC(0x1,0x1000)",
    "AcpiPath(9,01)",
    "Acpi(HWP0002,0x0)",
    "PciRoot(0x0)",
    "PcieRoot(0x1)",
    "Floppy(0x0)",
    "Keyboard(0x0)",
    "Serial(0x1)",
    "ParallelPort(0x0)",
    "AcpiEx(HWP0002,PNP0A03,0x1,H,C,U)",
    "AcpiExp(PNP0A08,PNP0A03,uid)",
    "AcpiAdr(0x80010100,0x80010200)",
    "Msg(99,0A0B)",
    "Ata(Secondary,Slave,0x1)",
    "Scsi(0x1,0x2)",
    "Fibre(0x1122,0x1)",
    "FibreEx(0x1122,0x1)",
    "I1394(0x123)",
    "USB(0x1,0x0)",
    "I2O(0x5)",
    "Infiniband(0x1,GUID1,0x2,0x3,0x4)",
    "VenMsg(GUID1,0102)",
    "VenPcAnsi()",
    "VenVt100()",
    "VenVt100Plus()",
    "VenUtf8()",
    "UartFlowCtrl(XonXoff)",
    "SAS(0x5000,0x1,0x2,SATA,External,Expanded,3,0x0)",
    "SasEx(0x5000,0x1,0x2,SAS,Internal,Direct,0)",
    "NVMe(0x1,01-02-03-04-05-06-07-08)",
    "UFS(0x1,0x2)",
    "SD(0x1)",
    "eMMC(0x0)",
    "DebugPort()",
    "MAC(525400123456,0x1)",
    "IPv4(192.168.0.1,TCP,Static,192.168.0.2,192.168.0.254,255.255.255.0)",
    "IPv6(fe80::1,UDP,StatelessAutoConfigure,fe80::2,64,fe80::fffe)",
    "Uart(9600,7,E,1.5)",
    "UsbClass(0x1,0x2,0xFF,0x3,0x4)",
    "UsbAudio(0x1,0x2,0x3,0x4)",
    "UsbCDCControl(0x1,0x2,0x3,0x4)",
    "UsbHID(0xFFFF,0xFFFF,0x1,0x1)",
    "UsbImage(0x1,0x2,0x3,0x4)",
    "UsbPrinter(0x1,0x2,0x3,0x4)",
    "UsbMassStorage(0x781,0x5567,0x6,0x50)",
    "UsbHub(0x1,0x2,0x3,0x4)",
    "UsbCDCData(0x1,0x2,0x3,0x4)",
    "UsbSmartCard(0x1,0x2,0x3,0x4)",
    "UsbVideo(0x1,0x2,0x3,0x4)",
    "UsbDiagnostic(0x1,0x2,0x3,0x4)",
    "UsbWireless(0x1,0x2,0x3,0x4)",
    "UsbDeviceFirmwareUpdate(0x1,0x2,0x3)",
    "UsbIrdaBridge(0x1,0x2,0x3)",
    "UsbTestAndMeasurement(0x1,0x2,0x3)",
    "UsbWwid(0x781,0x5567,0x0,AB)",
    "Unit(0x1)",
    "iSCSI(iqn.2004-05.com.example:disk,0x1,0x0,CRC32C,None,CHAP_UNI,TCP)",
    "Vlan(7)",
    "Dns(10.0.0.53,10.0.0.54)",
    "Uri(http://example.com/boot.efi)",
    "Bluetooth(0A1B2C3D4E5F)",
    "Wi-Fi(Home)",
    "BluetoothLE(0A1B2C3D4E5F,0x1)",
    "MediaPath(99,0102)",
    "HD(1,GPT,GUID1,0x800,0x100000)",
    "HD(2,MBR,0x12345678,0x800,0x1000)",
    "CDROM(1,0x10,0x20)",
    "VenMedia(GUID1,01)",
    "Media(GUID1)",
    "Fv(GUID1)",
    "FvFile(GUID1)",
    "Offset(0x200,0x3FF)",
    "RamDisk(0x1000,0x1FFF,0x0,GUID1)",
    "VirtualDisk(0x1000,0x1FFF,0x0)",
    "VirtualCD(0x1000,0x1FFF,0x1)",
    "PersistentVirtualDisk(0x1000,0x1FFF,0x0)",
    "PersistentVirtualCD(0x1000,0x1FFF,0x0)",
    "BbsPath(9,01)",
    "BBS(HD,Disk,0x0)",
    "Sata(0x0,0xFFFF,0x0)",
    "\\EFI\\BOOT\\BOOTX64.EFI",
};

inline constexpr const char *Guid1Text = "1C2B04A1-2C42-4D3B-D080-6A65335005E4";
// The same GUID as CapsuleGuid in uboot_store_bytes.h, which holds it as stored: the first three
// fields have their bytes reversed, so 3F 70 1C 71 reads 711C703F.
inline constexpr const char *Guid2Text = "711C703F-C285-4B10-A3B0-36ECBD3C8BE2";

// Works on its own copy of the text. "Media(GUID1)" grows from 12 to 43 characters, 5 giving way
// to 36. The marks are found anywhere, even inside a longer word.
inline std::string WithGuids(std::string Text) {
  // Each search starts again at the front, so the loop ends only because a GUID's hex digits and
  // dashes can never spell a mark.
  for (size_t At; (At = Text.find("GUID1")) != std::string::npos;) Text.replace(At, 5, Guid1Text);
  for (size_t At; (At = Text.find("GUID2")) != std::string::npos;) Text.replace(At, 5, Guid2Text);
  return Text;
}
