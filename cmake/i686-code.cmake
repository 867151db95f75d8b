# The 32-bit x86 code generation of the Windows build, shared with the i686
# Linux build that counts its instructions. SSE2 arithmetic, so that every
# double and float operation rounds once, as the exact conversions expect
# (x87 would round to 80 bits first); frame pointers, so that the system's
# stack walk can follow every call.
set(QOR_I686_FLAGS "-msse2 -mfpmath=sse -fno-omit-frame-pointer")
