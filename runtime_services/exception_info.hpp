#pragma once
// The exception information block: the copy of a processor exception being
// reported and the flags that steer its reporting. Absent (null) when any of
// its pieces could not be had, and after a severe diagnostic released it.
struct ExceptionInfo {
  void* exception_record;  // the platform's record of the exception
  void* context;           // the processor context at the exception
  bool* reporting;         // an exception is being reported to a debugger
  bool* passed_on;         // an exception has been passed on once
  bool exception_present;  // record and context hold the exception being reported
};

extern ExceptionInfo* for__l_excpt_info;
