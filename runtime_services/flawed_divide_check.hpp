#pragma once
// The check of the processor's floating divide, made at the head of the run.

// Ends the program with diagnostic 201 when the processor's floating divide
// is flawed, unless FOR_RUN_FLAWED_PENTIUM is switched on.
void for_check_flawed_pentium();
