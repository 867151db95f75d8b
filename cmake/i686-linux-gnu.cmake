# The Windows build's 32-bit x86 code, built as a Linux program with
# Debian's g++-i686-linux-gnu: callgrind cannot run the Windows program,
# and counts this one's instructions (bench/instructions.py --program
# build/i686/qortimes). Only the platform layer differs from the Windows
# build's. Not position-independent, as a Windows program is not: on 32-bit
# x86 that would keep one more of its few registers for the address table;
# linked statically, so that it needs no 32-bit libraries to run.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

include(${CMAKE_CURRENT_LIST_DIR}/i686-code.cmake)
set(CMAKE_CXX_FLAGS_INIT "-fno-pie ${QOR_I686_FLAGS}")
set(CMAKE_C_FLAGS_INIT "-fno-pie ${QOR_I686_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-no-pie -static")

set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
