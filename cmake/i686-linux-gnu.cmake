# The Windows build's 32-bit x86 code, built as a Linux program (gcc -m32,
# Debian's g++-multilib): callgrind cannot run the Windows program, and
# counts this one's instructions (bench/instructions.py --program
# build/i686/qortimes). Only the platform layer differs from the Windows
# build's.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/i686-code.cmake)
set(CMAKE_CXX_FLAGS_INIT "-m32 ${QOR_I686_FLAGS}")
set(CMAKE_C_FLAGS_INIT "-m32 ${QOR_I686_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
