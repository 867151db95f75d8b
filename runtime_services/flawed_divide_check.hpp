#pragma once
// The check of the processor's floating divide, made at the head of the run.

// Ends the program with diagnostic 201 when the processor's floating divide
// is flawed, unless FOR_RUN_FLAWED_PENTIUM is switched on.
void for_check_flawed_pentium();

// Whether a quotient of the check's pair (4195835 / 3145727) leaves a
// remainder: false for the correctly rounded quotient, true for the one a
// flawed divider gives.
bool for__quotient_is_flawed(double quotient);
