# SPDX-License-Identifier: BSD-2-Clause
# Fails the build when the image at IMAGE is larger than LIMIT bytes:
#   cmake -DIMAGE=FILE -DLIMIT=BYTES -P check_image_size.cmake
file(SIZE ${IMAGE} Size)
if(Size GREATER LIMIT)
  message(FATAL_ERROR "${IMAGE} is ${Size} bytes, more than the ${LIMIT} it may take")
endif()
message(STATUS "${IMAGE}: ${Size} bytes, at most ${LIMIT}")
