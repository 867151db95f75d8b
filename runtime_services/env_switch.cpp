/*
 * Decides a switch from its environment value without converting it to a number, so long digit
 * strings cannot overflow: "010" is on, "000" and "1x" are off.
 */
#include "runtime_services/env_switch.hpp"

#include "platform/process.hpp"

bool for_check_env_name(const char* name) {
  const char* value = platform::environment_value(name);
  if (value == nullptr || value[0] == '\0') return false;
  char first = value[0];
  if (first == 't' || first == 'T' || first == 'y' || first == 'Y') return true;
  bool nonzero = false;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (*p != '0') nonzero = true;
  }
  return nonzero;
}
