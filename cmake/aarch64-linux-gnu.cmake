# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu. The
# programs run under qemu-aarch64 (Debian's qemu-user) with the target's
# libraries from /usr/aarch64-linux-gnu: ctest and the test discovery use
# the emulator by themselves. There the long double is the 113-bit format,
# so the software extended type is the program's Ext.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DQUELMARO_TESTS=OFF
# builds the program alone; with the tests, GoogleTest is built for the
# target from Debian's googletest sources (QUELMARO_GTEST_SOURCE, by default
# /usr/src/googletest). scripts/cross-aarch64 does both and compares bytes.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(QUELMARO_TARGET_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${QUELMARO_TARGET_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QUELMARO_QEMU qemu-aarch64)
if(QUELMARO_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUELMARO_QEMU} -L ${QUELMARO_TARGET_SYSROOT})
endif()

set(QUELMARO_GTEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources, built for the target when the tests are")
