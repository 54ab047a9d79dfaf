// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/driver_presence.h"

#include "include/capsule_file_store/formats.h"
#include "platform/uefi_types.h"
// protocol.h follows the UEFI base names, which the platform layer gives.
#include "include/capsule_file_store/protocol.h"
#include "tools/capsule_stage/variable_files.h"
#include "tools/common/host_text.h"

const std::string RevisionFileName = VariableFileName(CAPSULE_REVISION_VARIABLE_ASCII);

CheckLine CheckDriverPresence(SystemCalls &Os, const Folder &Efivars) {
  CheckLine Line{"driver", Verdict::Fail, ""};
  StoredVariable Variable;
  std::string Path = Efivars.PathOf(RevisionFileName);
  std::string Failure = ReadVariable(Os, Efivars, RevisionFileName, &Variable);
  if (!Failure.empty()) {
    Line.Reason = Failure;
  } else if (!Variable.Exists) {
    Line.Reason =
        "no " + Path + ": CapsuleFileStore.efi did not start in this boot, and nothing would hand a staging over";
  } else if (Variable.Attributes != CAPSULE_REVISION_VARIABLE_ATTRIBUTES || Variable.Data.size() != sizeof(UINT32)) {
    Line.Reason = Path + " has attributes " + HexNumber(Variable.Attributes, 8) + " and " +
                  std::to_string(Variable.Data.size()) + " bytes of data, not the driver's " +
                  HexNumber(CAPSULE_REVISION_VARIABLE_ATTRIBUTES, 8) + " and 4: something else wrote it";
  } else {
    UINT32 Revision = static_cast<UINT32>(ReadLittleEndian(Variable.Data.data(), sizeof(UINT32)));
    Line.Result = Revision == CapsuleFileStoreRevision ? Verdict::Pass : Verdict::Fail;
    Line.Reason = "CapsuleFileStore.efi revision " + HexNumber(Revision, 4) + " started in this boot";
    if (Revision != CapsuleFileStoreRevision) {
      Line.Reason += ", but this tool stages for revision " + HexNumber(CapsuleFileStoreRevision, 4);
    }
  }
  return Line;
}
