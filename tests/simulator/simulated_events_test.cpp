// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/simulated_events.h"

#include <gtest/gtest.h>

#include "platform/firmware_tables.h"
#include "simulator/firmware_simulator.h"

namespace {

constexpr EFI_GUID OtherGroupGuid = {0xABCD, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// A notify function receives just the event and its context, so the list to append to has to be
// global. It is valid only between SetUp and TearDown.
std::vector<int> *Ran;

// Dereferences both Ran and Context. Events created with a null context in these tests must
// therefore never be signalled.
VOID EFIAPI Note(EFI_EVENT, VOID *Context) { Ran->push_back(*static_cast<int *>(Context)); }

class SimulatedEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { Ran = &Order; }
  // Does not demand an empty fault list, since one test here causes faults on purpose; tests that
  // expect none check for themselves.
  void TearDown() override { Ran = nullptr; }

  FirmwareSimulator Sim;
  std::vector<int> Order;
};

TEST_F(SimulatedEventsTest, SignalRunsTheMatchingEventsByTplThenCreationOrder) {
  int Tags[] = {0, 1, 2, 3, 4, 5, 6};
  EFI_EVENT Events[7];
  EFI_BOOT_SERVICES *Bs = gBootServices;
  const EFI_GUID *Va = &EfiEventGroupVirtualAddressChangeGuid, *Ebs = &EfiEventGroupExitBootServicesGuid;
  // Each tag equals its event's index, so a number in Order names the event that ran. Group events
  // and events of the matching signal type are mixed to show that both react to the same signal.
  ASSERT_EQ(Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Note, &Tags[0], Va, &Events[0]), EFI_SUCCESS);
  ASSERT_EQ(Bs->CreateEvent(EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE, TPL_NOTIFY, Note, &Tags[1], &Events[1]), EFI_SUCCESS);
  ASSERT_EQ(Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Note, &Tags[2], Ebs, &Events[2]), EFI_SUCCESS);
  ASSERT_EQ(Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Note, &Tags[3], &OtherGroupGuid, &Events[3]),
            EFI_SUCCESS);
  ASSERT_EQ(Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Note, &Tags[4], Va, &Events[4]), EFI_SUCCESS);
  ASSERT_EQ(Bs->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, Note, &Tags[5], &Events[5]), EFI_SUCCESS);
  ASSERT_EQ(Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_HIGH_LEVEL, Note, &Tags[6], Va, &Events[6]), EFI_SUCCESS);

  Sim.SignalVirtualAddressChange(0);
  // Event 6 leads with the highest TPL although it was created last. Events 0 and 1 share
  // TPL_NOTIFY and keep creation order, and 4 at TPL_CALLBACK comes last. Event 3 belongs to
  // another group and runs for neither signal.
  EXPECT_EQ(Order, (std::vector<int>{6, 0, 1, 4}));
  Order.clear();
  Sim.SignalExitBootServices();
  EXPECT_EQ(Order, (std::vector<int>{2, 5}));

  // Closed events are not signalled.
  Order.clear();
  EXPECT_EQ(Bs->CloseEvent(Events[0]), EFI_SUCCESS);
  Sim.SignalVirtualAddressChange(0);
  EXPECT_EQ(Order, (std::vector<int>{6, 1, 4}));
  EXPECT_TRUE(Sim.Faults().empty());
}

TEST_F(SimulatedEventsTest, CreationRecordsItsArgumentsAndRefusesBadOnes) {
  int Tag = 0;
  EFI_EVENT Event = nullptr;
  ASSERT_EQ(gBootServices->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Note, &Tag,
                                         &EfiEventGroupExitBootServicesGuid, &Event),
            EFI_SUCCESS);
  const SimulatedEvents::EventRecord &Record = Sim.Events().Record(Event);
  EXPECT_EQ(Record.Type, EVT_NOTIFY_SIGNAL);
  EXPECT_EQ(Record.NotifyTpl, TPL_NOTIFY);
  EXPECT_EQ(Record.Context, &Tag);
  EXPECT_TRUE(Record.HasGroup && SameGuid(Record.Group, EfiEventGroupExitBootServicesGuid));

  struct Case {
    int Line;
    UINT32 Type;
    EFI_TPL Tpl;
    EFI_EVENT_NOTIFY Notify;
    const EFI_GUID *Group;
  };
  // In order: the two predefined signal types may not be combined with a group, a signal event
  // needs a notify function, TPL_APPLICATION is too low for notification, and the signal and wait
  // types exclude each other.
  const Case Bad[] = {
      {__LINE__, EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, Note, &OtherGroupGuid},
      {__LINE__, EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE, TPL_NOTIFY, Note, &OtherGroupGuid},
      {__LINE__, EVT_NOTIFY_SIGNAL, TPL_NOTIFY, nullptr, nullptr},
      {__LINE__, EVT_NOTIFY_SIGNAL, TPL_APPLICATION, Note, nullptr},
      {__LINE__, EVT_NOTIFY_SIGNAL | EVT_NOTIFY_WAIT, TPL_NOTIFY, Note, nullptr},
  };
  for (const Case &Test : Bad) {
    SCOPED_TRACE(Test.Line);
    EXPECT_EQ(gBootServices->CreateEventEx(Test.Type, Test.Tpl, Test.Notify, nullptr, Test.Group, &Event),
              EFI_INVALID_PARAMETER);
  }
  // Only the valid event from the start is on record; refused creations add nothing.
  EXPECT_EQ(Sim.Events().Created().size(), 1u);

  Sim.Events().CreateEventFaults().Arm(1, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(gBootServices->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, Note, nullptr, &Event),
            EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Sim.Events().Created().size(), 1u);
}

TEST_F(SimulatedEventsTest, ClosingAnUnknownOrClosedEventIsAFault) {
  EFI_EVENT Event = nullptr;
  ASSERT_EQ(gBootServices->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, Note, nullptr, &Event),
            EFI_SUCCESS);
  EXPECT_EQ(gBootServices->CloseEvent(Event), EFI_SUCCESS);
  EXPECT_EQ(Sim.Events().OpenCount(), 0u);
  EXPECT_TRUE(Sim.Faults().empty());
  EXPECT_EQ(gBootServices->CloseEvent(Event), EFI_INVALID_PARAMETER);
  // A non-null address that CreateEvent never returned, so the close has to be checked against the
  // known events.
  int NotAnEvent = 0;
  EXPECT_EQ(gBootServices->CloseEvent(&NotAnEvent), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Sim.Faults().size(), 2u);
  // The event appears once: the repeated close and the foreign pointer added faults but no entry
  // here.
  EXPECT_EQ(Sim.Events().ClosedInOrder(), std::vector<EFI_EVENT>{Event});
}

TEST(SimulatedAddressMapTest, ConvertsOnlyDuringTheAddressChangeAndLogsEachSlot) {
  FirmwareSimulator Sim;
  int Target = 0;
  VOID *First = &Target;
  VOID *Optional = nullptr;
  // Outside Begin and End the call is refused, leaves the pointer as it was and counts as a fault.
  EXPECT_EQ(gRuntimeServices->ConvertPointer(0, &First), EFI_UNSUPPORTED);
  EXPECT_EQ(First, &Target);
  EXPECT_EQ(Sim.Faults().size(), 1u);

  Sim.AddressMap().Begin(0x1000);
  EXPECT_EQ(gRuntimeServices->ConvertPointer(0, &First), EFI_SUCCESS);
  // A null pointer is accepted and stays null only with EFI_OPTIONAL_PTR; the same slot without
  // the flag is an invalid parameter.
  EXPECT_EQ(gRuntimeServices->ConvertPointer(EFI_OPTIONAL_PTR, &Optional), EFI_SUCCESS);
  EXPECT_EQ(gRuntimeServices->ConvertPointer(0, &Optional), EFI_INVALID_PARAMETER);
  Sim.AddressMap().End();

  // The value given to Begin is an offset added to the pointer.
  EXPECT_EQ(reinterpret_cast<UINTN>(First), reinterpret_cast<UINTN>(&Target) + 0x1000);
  EXPECT_EQ(Optional, nullptr);
  const auto &Log = Sim.AddressMap().Conversions();
  // Three entries for four calls: the one before Begin is not logged, while the refused null
  // conversion is. Slot is the address of the pointer variable and Before its value prior to
  // conversion.
  ASSERT_EQ(Log.size(), 3u);
  EXPECT_EQ(Log[0].Slot, &First);
  EXPECT_EQ(Log[0].Before, &Target);
  EXPECT_EQ(Log[1].Slot, &Optional);
}

}  // namespace
