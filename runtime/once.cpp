/*
 * Queues once slots in recording order through a tail pointer, then empties them from the head at
 * reclamation.
 */
#include "runtime/once.h"

namespace runtime::detail {
namespace {

struct OnceEntry {
  OnceSlot* slot;
  OnceEntry* next;
};

OnceEntry* s_first = nullptr;
OnceEntry** s_append = &s_first;

}  // namespace

void record_once(OnceSlot& slot) {
  auto* entry = static_cast<OnceEntry*>(allocate(sizeof(OnceEntry), Allocation::once_recording));
  *entry = {&slot, nullptr};
  *s_append = entry;
  s_append = &entry->next;
}

void reclaim_once_results() noexcept {
  while (OnceEntry* entry = s_first) {
    s_first = entry->next;
    entry->slot->forget();
    deallocate(entry, sizeof(OnceEntry));
  }
  // The tail pointer still refers to the last freed entry; a later recording would write through
  // it.
  s_append = &s_first;
}

}  // namespace runtime::detail
