#pragma once
// The two calls at the head of the extraction run.

// The divide check: ends the program with diagnostic 201 when the processor's
// floating divide is flawed, unless FOR_RUN_FLAWED_PENTIUM is switched on.
void for_check_flawed_pentium();

// Chooses the reentrancy protection; 0 (none) is the only mode of this system.
// Returns the previous mode.
int for_set_reentrancy(int mode);
