// SPDX-License-Identifier: BSD-2-Clause
// Turns a member function of the active simulator part into a plain EFIAPI
// function pointer, so the code under test calls real function-pointer tables.
#pragma once

#include "platform/uefi_types.h"

template <auto Method>
struct Bounce;

template <typename Owner, typename Result, typename... Args, Result (Owner::*Method)(Args...)>
struct Bounce<Method> {
  static Result EFIAPI Call(Args... Arguments) { return (Owner::Active()->*Method)(Arguments...); }
};
