# cross.cmake: cross-compiles for Debian's ARM architectures with Debian's cross compilers, in the
# chroot that make-chroot.sh makes. Included by arm64.cmake and armhf.cmake, which name the
# architecture (TARVOLIN_DEB_ARCH), its GNU triplet (TARVOLIN_TRIPLET) and its qemu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TARVOLIN_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TARVOLIN_TRIPLET}-g++)

# The build runs its own generators (the font grids, the help picture, the icons) under qemu.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${TARVOLIN_QEMU})

# Libraries and headers of the target from its multiarch folders; programs from the build machine.
set(CMAKE_LIBRARY_ARCHITECTURE ${TARVOLIN_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${TARVOLIN_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
