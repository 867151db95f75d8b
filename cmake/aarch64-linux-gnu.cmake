# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu;
# tests run under qemu-user (qemu-aarch64) with the cross libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# GCC 12 at -O3 without link-time optimisation (the aarch64 preset: the
# links of the tests with it take most of the build) warns of an overlap in
# std::string's own copy that cannot happen.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

set(QOR_TARGET_ROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${QOR_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs of the build (tests, the end-to-end runs) run under qemu; so do
# the build's programs that a test starts (tests/support).
find_program(QOR_QEMU qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-aarch64-run)
