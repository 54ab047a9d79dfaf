# SPDX-License-Identifier: BSD-2-Clause
# What the host build installs, by component:
#   tools    devpath, capsule-file, capsule-stage (bin), their man pages and
#            bash completion (tools/CMakeLists.txt)
#   headers  include/capsule_file_store/, a pkg-config file and a CMake
#            package whose CapsuleFileStore::Headers target carries the
#            include folder: find_package(CapsuleFileStore)
#   docs     the README, the license and the guides, under share/doc
# The firmware builds install their images (firmware/CMakeLists.txt).
include(CMakePackageConfigHelpers)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/capsule_file_store DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT headers)

add_library(capsule_file_store_headers INTERFACE)
set_target_properties(capsule_file_store_headers PROPERTIES EXPORT_NAME Headers)
target_include_directories(capsule_file_store_headers INTERFACE
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
add_library(CapsuleFileStore::Headers ALIAS capsule_file_store_headers)
install(TARGETS capsule_file_store_headers EXPORT CapsuleFileStoreTargets COMPONENT headers)

# The headers hold no code for one machine, so the package files are shared.
set(CFS_PACKAGE_CONFIG_DIR ${CMAKE_INSTALL_DATADIR}/cmake/CapsuleFileStore)
install(EXPORT CapsuleFileStoreTargets NAMESPACE CapsuleFileStore:: DESTINATION ${CFS_PACKAGE_CONFIG_DIR}
        COMPONENT headers)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/CapsuleFileStoreConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/CapsuleFileStoreConfig.cmake INSTALL_DESTINATION ${CFS_PACKAGE_CONFIG_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/CapsuleFileStoreConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/CapsuleFileStoreConfig.cmake ${CMAKE_BINARY_DIR}/CapsuleFileStoreConfigVersion.cmake
        DESTINATION ${CFS_PACKAGE_CONFIG_DIR} COMPONENT headers)

# pkg-config takes the include folder as the install names it, absolute or
# under the prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(CFS_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(CFS_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/capsule-file-store.pc.in ${CMAKE_BINARY_DIR}/${CFS_PACKAGE_NAME}.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${CFS_PACKAGE_NAME}.pc DESTINATION ${CMAKE_INSTALL_DATADIR}/pkgconfig
        COMPONENT headers)

set(CFS_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CFS_PACKAGE_NAME})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/docs/consumer-guide.md
              ${CMAKE_SOURCE_DIR}/docs/os-updater-guide.md
        DESTINATION ${CFS_DOC_DIR} COMPONENT docs)
