# armhf.cmake: 32-bit ARM with hardware floating point as Debian builds it (ARMv7).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TARVOLIN_DEB_ARCH armhf)
set(TARVOLIN_TRIPLET arm-linux-gnueabihf)
set(TARVOLIN_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
