// SPDX-License-Identifier: BSD-2-Clause
#include "support/status_text.h"

namespace StatusTextTable {

// Fixed-width rows, NUL-filled. Row n is the text of the value n.
constexpr CHAR8 SuccessAndWarnings[][25] = {
    "Success",
    "Warning Unknown Glyph",
    "Warning Delete Failure",
    "Warning Write Failure",
    "Warning Buffer Too Small",
    "Warning Stale Data",
};

// Row n - 1 is the text of the error with code n.
constexpr CHAR8 Errors[][21] = {
    "Load Error",
    "Invalid Parameter",
    "Unsupported",
    "Bad Buffer Size",
    "Buffer Too Small",
    "Not Ready",
    "Device Error",
    "Write Protected",
    "Out of Resources",
    "Volume Corrupt",
    "Volume Full",
    "No Media",
    "Media changed",
    "Not Found",
    "Access Denied",
    "No Response",
    "No mapping",
    "Time out",
    "Not started",
    "Already started",
    "Aborted",
    "ICMP Error",
    "TFTP Error",
    "Protocol Error",
    "Incompatible Version",
    "Security Violation",
    "CRC Error",
    "End of Media",
    "Reserved (29)",
    "Reserved (30)",
    "End of File",
    "Invalid Language",
    "Compromised Data",
};

}  // namespace StatusTextTable

namespace {

// Takes the count from the array's type, so the bounds in StatusText follow the tables when rows
// are added.
template <typename Row, UINTN Count>
constexpr UINTN RowCount(const Row (&)[Count]) {
  return Count;
}

}  // namespace

const CHAR8 *StatusText(EFI_STATUS Status) {
  if (!EFI_ERROR(Status)) {
    // The value is the row index itself: 5 gives "Warning Stale Data", 6 gives null.
    return Status < RowCount(StatusTextTable::SuccessAndWarnings) ? StatusTextTable::SuccessAndWarnings[Status]
                                                                   : nullptr;
  }
  UINT64 Code = Status & ~EfiErrorBit;
  // Code 14 reads row 13, "Not Found". The error bit alone leaves code 0, whose Code - 1 would
  // wrap far past the table.
  return Code >= 1 && Code <= RowCount(StatusTextTable::Errors) ? StatusTextTable::Errors[Code - 1] : nullptr;
}
