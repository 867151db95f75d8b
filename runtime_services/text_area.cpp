// The text area in which a diagnostic and its traceback are assembled.
//
// Two areas in static storage, claimed with an atomic flag, serve every
// diagnostic without the allocator, so that a diagnostic issued from a
// processor exception handler cannot deadlock on an allocator that the fault
// interrupted. The second serves a diagnostic raised while the first is in use
// (the non-continuable exception of FOR_GENERATE_DEBUG_EXCEPTION, or a console
// event during a diagnostic of the run). Past both, the allocator is asked;
// it refuses once a processor exception handler has closed the heap.
#include <atomic>
#include <cstring>

#include "runtime_services/text_area.hpp"
#include "runtime_services/memory.hpp"

namespace {

constexpr int reserve_count = 2;
alignas(16) char reserve_areas[reserve_count][text_area_size];
std::atomic<bool> reserve_taken[reserve_count];

}  // namespace

// Signal-safe while a reserve area is free or the heap is closed.
char* for__take_text_area() {
  for (int i = 0; i < reserve_count; ++i) {
    if (!reserve_taken[i].exchange(true)) {
      std::memset(reserve_areas[i], 0, text_area_size);
      return reserve_areas[i];
    }
  }
  return static_cast<char*>(for__get_vm(text_area_size));
}

// Signal-safe for a reserve area.
void for__give_text_area(char* area) {
  for (int i = 0; i < reserve_count; ++i) {
    if (area == reserve_areas[i]) {
      reserve_taken[i].store(false);
      return;
    }
  }
  for__free_vm(area);
}
