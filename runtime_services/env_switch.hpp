#pragma once
// An on/off switch: on when the value begins with t, T, y or Y, or is decimal
// digits with a nonzero value.
bool for_check_env_name(const char* name);
