// SPDX-License-Identifier: BSD-2-Clause
// The rule of the Media (type 4) nodes that a layout cannot state: the Hard
// Drive node's signature, read as its signature type says.
#include "devpath/node_parsing.h"

VOID StoreHdSignature(EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, const WordTable &PartitionFormats,
                      const CHAR16 *SignatureType, const CHAR16 *Signature) {
  UINT64 Format = 0;
  FindWord(PartitionFormats, SignatureType, &Format);
  if (Format == MbrPartitionFormat) WriteUint32(Node, Offset, TextToNumber(Signature));
  if (Format == GptPartitionFormat) StoreGuidText(Node, Offset, Signature);
  // Any other signature type is a number, with no signature.
}
