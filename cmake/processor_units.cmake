# SPDX-License-Identifier: BSD-2-Clause
# Units whose names end in _x86.cpp use instructions of x86-64; elsewhere
# their _portable.cpp (or, in firmware/, _aarch64.cpp) counterparts take their
# place. CFS_PROCESSOR_UNITS names the kind a build for this processor takes,
# and CFS_OTHER_PROCESSOR_UNITS matches the units it leaves out.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(CFS_PROCESSOR_UNITS x86)
  set(CFS_OTHER_PROCESSOR_UNITS "_(portable|aarch64)\\.cpp$")
else()
  set(CFS_PROCESSOR_UNITS portable)
  set(CFS_OTHER_PROCESSOR_UNITS "_x86\\.cpp$")
endif()
