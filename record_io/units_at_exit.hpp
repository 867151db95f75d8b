#pragma once
// The termination handler's work in the record layer: every connected unit
// is closed before the process ends.

// Closes every connected unit, passing over one that a statement in progress
// holds. A successful open statement registers it with the termination
// handler.
void for__close_all_units();
