// The exception information block.
#include "runtime_services/exception_info.hpp"

#include <cstring>

#include "platform/signals.hpp"
#include "runtime_services/memory.hpp"

ExceptionInfo* for__l_excpt_info;

namespace {
// One block per process: it holds the four pieces.
ExceptionInfo block_storage;
}  // namespace

// Not signal-safe: start-up.
ExceptionInfo* for__create_excpt_info() {
  ExceptionInfo* block = &block_storage;
  block->exception_record = for__get_vm(platform::exception_record_size());
  block->context = for__get_vm(platform::exception_context_size());
  block->reporting = static_cast<bool*>(for__get_vm(sizeof(bool)));
  block->passed_on = static_cast<bool*>(for__get_vm(sizeof(bool)));
  block->exception_present = false;
  if (block->exception_record == nullptr || block->context == nullptr || block->reporting == nullptr ||
      block->passed_on == nullptr) {
    for__release_excpt_info(block);
    return nullptr;
  }
  return block;
}

// Signal-safe once a processor exception handler has closed the heap: the
// pieces are then kept.
void for__release_excpt_info(ExceptionInfo* block) {
  if (block == nullptr) return;
  for__free_vm(block->exception_record);
  for__free_vm(block->context);
  for__free_vm(block->reporting);
  for__free_vm(block->passed_on);
  block->exception_record = nullptr;
  block->context = nullptr;
  block->reporting = nullptr;
  block->passed_on = nullptr;
  block->exception_present = false;
}

// Signal-safe.
void for__clear_excpt_info(ExceptionInfo* block) {
  if (block == nullptr) return;
  std::memset(block->exception_record, 0, platform::exception_record_size());
  std::memset(block->context, 0, platform::exception_context_size());
  *block->reporting = false;
  block->exception_present = false;
}
