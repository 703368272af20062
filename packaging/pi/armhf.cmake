# armhf.cmake: 32-bit ARM with hardware floating point as Debian builds it (ARMv7).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TARVOLIN_DEB_ARCH armhf)
set(TARVOLIN_TRIPLET arm-linux-gnueabihf)
set(TARVOLIN_QEMU qemu-arm-static)
# 64-bit file offsets and inode numbers, as the package's build has them (dpkg-buildflags'
# future=+lfs): with 32-bit ones, readdir and stat can fail with EOVERFLOW (under qemu-user a
# file system such as ext4 hands out 64-bit directory offsets and inode numbers), and the
# program's stat of its data files could fail.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
