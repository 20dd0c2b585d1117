# Cross-compiling for aarch64 Linux with Debian's cross g++
# (g++-aarch64-linux-gnu), the aarch64 libraries installed beside the host's
# as a second dpkg architecture (libssl-dev:arm64, libc6:arm64, ...), and the
# programs run under qemu-user. scripts/aarch64.sh sets all of that up.
#
# qemu-aarch64 runs a program with the host's multiarch aarch64 C library
# (/lib/ld-linux-aarch64.so.1, the libraries in /usr/lib/aarch64-linux-gnu),
# so its library root is / itself. It is given on the command line (-L /),
# which takes precedence over a QEMU_LD_PREFIX in the caller's environment:
# with the cross toolchain's own C library as the root
# (QEMU_LD_PREFIX=/usr/aarch64-linux-gnu) a dynamically linked program hangs
# in pthread_create under qemu-user. scripts/aarch64.sh runs the fuzz
# targets with the same command.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# ctest, and gtest_discover_tests when it lists a test program's tests, run
# the aarch64 programs through it.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)

# Libraries and headers are looked up in the aarch64 trees only (the
# multiarch directories under /usr and the cross toolchain's own), and in
# the install prefixes given by CMAKE_PREFIX_PATH (googletest built for
# aarch64); programs on the host's PATH.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config (which find_package(OpenSSL) asks first) reads the aarch64
# packages' files only, not the host's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
