# arm64.cmake: 64-bit ARM (Raspberry Pi 3, 4 and 5 with a 64-bit OS).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TARVOLIN_DEB_ARCH arm64)
set(TARVOLIN_TRIPLET aarch64-linux-gnu)
set(TARVOLIN_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
