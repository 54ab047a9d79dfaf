# Cross build of the firmware images: clang compiles for the x86-64 UEFI
# target (PE/COFF, Microsoft x64 calling convention) and lld-link links.
# Code-generation flags live in firmware/CMakeLists.txt; this file only picks
# the tools and the link rule.
set(CMAKE_SYSTEM_NAME UEFI)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# Platform/UEFI.cmake next to this file tells CMake what a UEFI system is.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/cmake)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET x86_64-unknown-windows)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET x86_64-unknown-windows)
find_program(CFS_LLD_LINK lld-link REQUIRED)

# There is no C library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Images are linked straight from their objects; each target adds its
# subsystem and entry point through LINK_OPTIONS.
set(CMAKE_CXX_LINK_EXECUTABLE
    "${CFS_LLD_LINK} /nologo /machine:x64 /nodefaultlib <LINK_FLAGS> <OBJECTS> /out:<TARGET> <LINK_LIBRARIES>")
set(CMAKE_C_LINK_EXECUTABLE ${CMAKE_CXX_LINK_EXECUTABLE})
