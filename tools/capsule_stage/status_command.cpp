// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage status: the record, judged as the driver judges it, and the
// file it names, walked as LoadCapsules walks it, read under the shared lock
// so that no staging or cancel changes them half-way; then what became of
// the last staging, once the firmware has taken it.
#include <cstddef>
#include <ctime>

#include "include/capsule_file_store/formats.h"
#include "service/capsule_image.h"
#include "tools/capsule_stage/capsule_results.h"
#include "tools/capsule_stage/commands.h"
#include "tools/capsule_stage/image_view.h"
#include "tools/capsule_stage/pending_staging.h"
#include "tools/capsule_stage/resource_table.h"
#include "tools/capsule_stage/staged_files.h"
#include "tools/capsule_stage/staging_outcome.h"
#include "tools/capsule_stage/staging_state.h"
#include "tools/common/capsule_listing.h"
#include "tools/common/command_line.h"
#include "tools/common/host_text.h"
#include "tools/common/json_text.h"

namespace {

// What status finds, gathered once and printed as lines or as JSON.
struct StatusReport {
  std::vector<std::string> Lines;
  JsonObject Json;
  std::string Verdict = "none";  // "pending", "none" or "broken"
  std::string Reason;
  int Exit = ExitNonePending;

  int Broken(const std::string &Why) {
    Verdict = "broken";
    Reason = Why;
    Lines.push_back("staging: broken: " + Why);
    return Exit = ExitBroken;
  }
};

UINT32 RecordedImageSize(const PendingStaging &Pending) {
  return static_cast<UINT32>(ReadLittleEndian(Pending.Record.Data.data() + offsetof(DiskCapsuleRecord, ImageSize),
                                              sizeof(UINT32)));
}

void ReportLeftovers(SystemCalls &Os, const Folder &Esp, const PendingStaging &Pending, StatusReport *Report) {
  std::vector<Leftover> Leftovers;
  std::vector<std::string> Items;
  if (FindLeftovers(Os, Esp, Pending.FileName, &Leftovers).empty()) {
    for (const Leftover &File : Leftovers) {
      Report->Lines.push_back(DescribeLeftover(Esp, File, "the next stage or cancel removes the"));
      Items.push_back(JsonObject()
                          .Text("path", Esp.PathOf(File.Name))
                          .Text("kind", File.Temporary ? "temporary" : "unnamed")
                          .Close());
    }
  }
  Report->Json.Json("leftovers", JsonArray(Items));
}

void ReportRecord(const HandOffStore &Variables, const PendingStaging &Pending, StatusReport *Report) {
  if (!Pending.Record.Exists) {
    Report->Json.Null("record");
    return;
  }
  Report->Lines.push_back("record: " + Variables.PathOf(RecordFileName) + ", attributes " +
                          HexNumber(Pending.Record.Attributes, 8) + ", " +
                          CountOf(Pending.Record.Data.size(), "byte") + " of data");
  for (const std::string &Line : DescribeRecord(Pending.Record.Data)) Report->Lines.push_back("  " + Line);
  JsonObject Record;
  Record.Text("path", Variables.PathOf(RecordFileName))
      .Number("attributes", Pending.Record.Attributes)
      .Number("size", Pending.Record.Data.size())
      .TextOrNull("name", Pending.Verdict.Name);
  if (Pending.Record.Data.size() == sizeof(DiskCapsuleRecord)) {
    Record.Number("image_size", RecordedImageSize(Pending));
  } else {
    Record.Null("image_size");
  }
  Report->Json.Json("record", Record.Close());
}

// The file the record names, walked reading only its headers.
void ReportFile(SystemCalls &Os, const Folder &Esp, const PendingStaging &Pending, StatusReport *Report) {
  ImageView File(Os);
  std::string Path = Esp.PathOf(Pending.FileName);
  std::string Failure = File.Open(Esp, Pending.FileName);
  CapsuleListing Listing{};
  if (Failure.empty()) {
    Listing = ListCapsules(File.Bytes(), File.Size(), [&File](size_t Offset, size_t Length) { File.Load(Offset, Length); });
    Failure = File.Failure();
  }
  if (!Failure.empty()) {
    Report->Json.Null("file");
    Report->Broken("the file the record names: " + Failure);
    return;
  }
  Report->Lines.push_back("file: " + Path + ", " + CountOf(File.Size(), "byte"));
  for (const std::string &Line : DescribeListing(Listing)) Report->Lines.push_back("  " + Line);
  Report->Json.Json("file", JsonObject()
                                .Text("path", Path)
                                .Number("size", File.Size())
                                .Json("capsules", CapsulesJson(Listing))
                                .TextOrNull("fault", Listing.Fault)
                                .Close());
  if (!Listing.Fault.empty()) {
    Report->Broken("LoadCapsules would refuse the file");
  } else if (RecordedImageSize(Pending) != File.Size()) {
    Report->Broken("the record's ImageSize is " + HexNumber(RecordedImageSize(Pending), 8) + ", but " + Path +
                   " holds " + CountOf(File.Size(), "byte"));
  } else {
    Report->Verdict = "pending";
    Report->Lines.push_back("staging: pending, " + CountOf(Listing.Capsules.size(), "capsule"));
    Report->Exit = ExitDone;
  }
}

void ReportStaging(SystemCalls &Os, const Folder &Esp, const HandOffStore &Variables, const PendingStaging &Pending,
                   StatusReport *Report) {
  ReportLeftovers(Os, Esp, Pending, Report);
  if (!Pending.Record.Exists) {
    Report->Json.Null("record").Null("file");
    Report->Lines.push_back("staging: none pending (no " + Variables.PathOf(RecordFileName) + ")");
    return;
  }
  ReportRecord(Variables, Pending, Report);
  if (!Pending.Fault.empty()) {
    Report->Json.Null("file");
    Report->Broken(Pending.Fault);
  } else if (Pending.Record.Attributes != CAPSULE_VARIABLE_ATTRIBUTES) {
    Report->Json.Null("file");
    Report->Broken("the record's attributes are " + HexNumber(Pending.Record.Attributes, 8) + ", not " +
                   HexNumber(CAPSULE_VARIABLE_ATTRIBUTES, 8) + " (non-volatile, boot-service and runtime access)");
  } else {
    ReportFile(Os, Esp, Pending, Report);
  }
}

std::string UtcText(INT64 Seconds) {
  time_t Time = static_cast<time_t>(Seconds);
  struct tm Utc {};
  gmtime_r(&Time, &Utc);
  char Text[32];
  strftime(Text, sizeof(Text), "%Y-%m-%d %H:%M:%S UTC", &Utc);
  return Text;
}

const char *OutcomeName(Outcome Result) {
  return Result == Outcome::Applied ? "applied" : Result == Outcome::Failed ? "failed" : "not processed";
}

std::string TargetsJson(const CapsuleOutcome &Capsule) {
  std::vector<std::string> Targets;
  for (const TargetOutcome &Target : Capsule.Targets) {
    JsonObject Item;
    Item.Text("target", GuidText(Target.Target))
        .Number("image_index", Target.ImageIndex)
        .Text("outcome", OutcomeName(Target.Result))
        .TextOrNull("status", Target.Status)
        .TextOrNull("source", Target.Source);
    Item.TextOrNull("processed", Target.TimeKnown ? TimeText(Target.Processed) : "");
    Targets.push_back(Item.Close());
  }
  return JsonArray(Targets);
}

// What became of the last staging: still pending while its record stands,
// else each capsule's outcome from what the firmware reported since.
void ReportLastStaging(SystemCalls &Os, const Options &Chosen, const Folder &Efivars, const PendingStaging &Pending,
                       StatusReport *Report) {
  StagingState State;
  bool Exists = false;
  std::string Failure = ReadStagingState(Os, Chosen.State, &State, &Exists);
  if (Failure.empty() && !Exists) {
    Report->Json.Null("last_staging");
    return;
  }
  JsonObject Last;
  Last.Text("state_file", Chosen.State);
  if (!Failure.empty()) {
    Report->Lines.push_back("last staging: unknown: " + Failure);
    Report->Json.Json("last_staging", Last.Text("fault", Failure).Close());
    return;
  }
  bool Waiting = Pending.Record.Exists && "\\" + Pending.FileName == State.FileName;
  Report->Lines.push_back("last staging: " + UtcText(State.StagedAt) + ", " + State.FileName + ", " +
                          CountOf(State.Capsules.size(), "capsule") + (Waiting ? ", pending" : ""));
  Last.Null("fault").Number("staged_at", static_cast<uint64_t>(State.StagedAt)).Text("file_name", State.FileName);
  Last.Flag("pending", Waiting);
  CapsuleResults Results;
  ResourceTable Table;
  Failure = Waiting ? "" : ReadCapsuleResults(Os, Efivars, &Results);
  if (Failure.empty() && !Waiting) Failure = ReadResourceTable(Os, Chosen.Sysfs, &Table);
  if (!Failure.empty()) Report->Lines.push_back("  results unknown: " + Failure);
  std::vector<std::string> Capsules;
  std::vector<CapsuleOutcome> Outcomes = JudgeStaging(State, Results, Table);
  for (const CapsuleOutcome &Capsule : Outcomes) {
    JsonObject Item;
    Item.Text("path", Capsule.Capsule.Path)
        .Text("guid", GuidText(Capsule.Capsule.CapsuleGuid))
        .Number("size", Capsule.Capsule.Size);
    if (Waiting || !Failure.empty()) {
      Report->Lines.push_back("  capsule " + Capsule.Capsule.Path + (Waiting ? ": pending" : ": unknown"));
      Item.Text("outcome", Waiting ? "pending" : "unknown").Null("status").Json("targets", "[]");
    } else {
      Report->Lines.push_back("  capsule " + Capsule.Capsule.Path + ": " + OutcomeText(Capsule.Result, Capsule.Status));
      for (const TargetOutcome &Target : Capsule.Targets) {
        if (Target.Source.empty()) continue;
        Report->Lines.push_back("    " + GuidText(Target.Target) + ": " + OutcomeText(Target.Result, Target.Status) +
                                ", from " + Target.Source);
      }
      Item.Text("outcome", OutcomeName(Capsule.Result))
          .TextOrNull("status", Capsule.Status)
          .Json("targets", TargetsJson(Capsule));
    }
    Capsules.push_back(Item.Close());
  }
  for (const std::string &Fault : Results.Faults) Report->Lines.push_back("  result ignored: " + Fault);
  Report->Json.Json("last_staging", Last.Json("capsules", JsonArray(Capsules)).Close());
}

}  // namespace

int ShowStatus(SystemCalls &Os, const Options &Chosen, std::ostream &Out, std::ostream &Err) {
  Folder Esp(Os), Efivars(Os);
  std::string Refusal = OpenPlaces(Os, Chosen, &Esp, &Efivars);
  if (!Refusal.empty()) return Refuse(Err, Refusal);
  StatusReport Report;
  std::string Failure = LockVariables(Os, Efivars, false, Err);
  std::unique_ptr<HandOffStore> Variables;
  if (Failure.empty()) Failure = OpenHandOffStore(Os, Esp, Efivars, &Variables);
  PendingStaging Pending;
  if (Failure.empty()) Failure = ReadPendingStaging(*Variables, &Pending);
  if (Failure.empty()) {
    ReportStaging(Os, Esp, *Variables, Pending, &Report);
  } else {
    Report.Json.Json("leftovers", "[]").Null("record").Null("file");
    Report.Broken(Failure);
  }
  ReportLastStaging(Os, Chosen, Efivars, Pending, &Report);
  if (Chosen.Json) {
    Out << Report.Json.Text("staging", Report.Verdict).TextOrNull("reason", Report.Reason).Close() << "\n";
  } else {
    for (const std::string &Line : Report.Lines) Out << Line << "\n";
  }
  return Report.Exit;
}
