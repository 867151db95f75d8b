#pragma once
// The reentrancy protection the run chooses at its head.

// Chooses the reentrancy protection; 0 (none) is the only mode of this
// system, which takes no locks. Returns the previous mode.
int for_set_reentrancy(int mode);
