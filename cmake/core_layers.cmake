# SPDX-License-Identifier: BSD-2-Clause
# The core's layers, lowest first: each is one library (core_NAME, made by
# cfs_core_libraries below) of the files listed here, and its files include
# only their own layer's headers, those of the layers it USES and the public
# headers of include/capsule_file_store/. The layer test
# (tests/layers/layer_includes_test.cmake) reads every include of these files
# against this table, and finds any file of the core folders left out of it.
# A file's name ending in _x86.cpp or _portable.cpp marks a unit of one
# processor kind, which a build for the other leaves out
# (cmake/processor_units.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/processor_units.cmake)
set(CFS_LAYERS)

# cfs_layer(NAME [USES LAYER...] FILES FILE...), files relative to the
# source tree's root.
function(cfs_layer Name)
  cmake_parse_arguments(PARSE_ARGV 1 Layer "" "" "USES;FILES")
  set(CFS_LAYERS ${CFS_LAYERS} ${Name} PARENT_SCOPE)
  set(CFS_LAYER_${Name}_USES ${Layer_USES} PARENT_SCOPE)
  set(CFS_LAYER_${Name}_FILES ${Layer_FILES} PARENT_SCOPE)
endfunction()

# The UEFI types, protocols and tables, and the driver-wide table references.
cfs_layer(platform
  FILES platform/firmware_tables.cpp platform/firmware_tables.h platform/uefi_protocols.h platform/uefi_services.h
        platform/uefi_types.h)

# The pool, memory and string routines, text readers, formatting and the
# debug messages.
cfs_layer(support USES platform
  FILES support/debug_message.cpp support/debug_message.h support/fast_strings.h support/fast_strings_cpuid.cpp
        support/fast_strings_portable.cpp support/fast_strings_x86.cpp support/fast_strings_report_portable.cpp
        support/fast_strings_report_x86.cpp support/format_engine.cpp support/format_engine.h support/memory.cpp
        support/memory.h support/pool.cpp support/pool.h support/status_text.cpp support/status_text.h
        support/text_limits.h support/text_readers.cpp support/text_readers.h support/unaligned.h)

# Text device paths to binary ones: the node table, its parsers and the path
# utilities.
cfs_layer(devpath USES platform support
  FILES devpath/device_path_utilities.cpp devpath/hardware_acpi_nodes.cpp devpath/layout_nodes.cpp
        devpath/media_nodes.cpp devpath/messaging_network_nodes.cpp devpath/messaging_storage_nodes.cpp
        devpath/node_fields.h devpath/node_keyword_table.cpp devpath/node_keyword_table.h
        devpath/node_parser_helpers.cpp devpath/node_parsing.h devpath/node_table_packing.h
        devpath/packed_node_table.h devpath/path_builder.h devpath/text_to_device_path.cpp
        devpath/text_to_device_path.h)

# The capsule formats, which the host tools share with the service: the
# capsule file's image and the hand-off record as bytes, the hand-off
# variables' names. No firmware call, so that every reader judges them alike.
cfs_layer(formats USES platform support
  FILES service/capsule_image.cpp service/capsule_image.h service/hand_off_names.h service/hand_off_record.cpp
        service/hand_off_record.h)

# The driver: its entry, the protocol's operations, the capsule file, the
# hand-off variables, the volume search and the build-time settings.
cfs_layer(service USES platform support devpath formats
  FILES service/build_settings.cpp service/build_settings.h service/capsule_file.cpp service/capsule_file.h
        service/capsule_file_store.h service/capsule_staging.cpp service/connection_policy.cpp
        service/connection_policy.h service/driver_entry.cpp service/hand_off_variables.cpp
        service/hand_off_variables.h service/housekeeping.cpp service/housekeeping.h
        service/service_operations.cpp service/service_operations.h service/volume_selection.cpp
        service/volume_selection.h)

# The core folders, every file of which is in a layer.
set(CFS_CORE_FOLDERS platform support devpath service)

# cfs_layer_files(FILES ROOT LAYER...): the files of the layers that a build
# for this processor takes, under ROOT.
function(cfs_layer_files Files Root)
  set(Taken)
  foreach(Layer IN LISTS ARGN)
    list(APPEND Taken ${CFS_LAYER_${Layer}_FILES})
  endforeach()
  list(FILTER Taken EXCLUDE REGEX ${CFS_OTHER_PROCESSOR_UNITS})
  list(TRANSFORM Taken PREPEND ${Root}/)
  set(${Files} ${Taken} PARENT_SCOPE)
endfunction()

# core_NAME for each layer, linking the libraries of the layers it uses; Type
# is STATIC, or OBJECT for an image that takes every object, and Flags an
# interface library of the compile options, which the core's users do not
# take.
function(cfs_core_libraries Type Flags)
  foreach(Layer IN LISTS CFS_LAYERS)
    cfs_layer_files(Files ${CMAKE_SOURCE_DIR} ${Layer})
    set(Uses ${CFS_LAYER_${Layer}_USES})
    list(TRANSFORM Uses PREPEND core_)
    add_library(core_${Layer} ${Type} ${Files})
    target_include_directories(core_${Layer} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(core_${Layer} PUBLIC ${Uses} PRIVATE ${Flags})
  endforeach()
  # The build-time settings (cmake/build_settings.cmake).
  target_include_directories(core_service PRIVATE ${CFS_GENERATED_DIR})
endfunction()
