// Objects and their creation.
//
// Every object of a run derives from `ANY` and lives in memory of the run
// time's allocator. A creation instruction is `create<T>()`: it allocates,
// runs the creation procedure when one is named, and then checks the new
// object's invariant. Objects the run time makes by itself (`make_object`)
// skip that check. `Own<T>` holds a reference and reclaims the object, its
// clean-up routine first, once nothing holds it any more.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "runtime/contracts.h"
#include "runtime/memory.h"

namespace runtime {

class ANY;
class STD_FILES;

// What a class is, as far as the run time must know: its name, its
// parents other than ANY, and the clauses of its own invariant.
struct ClassInfo {
  const char* name;
  std::span<const ClassInfo* const> parents = {};
  void (*invariant)(const ANY&) = nullptr;
};

class ANY {
 public:
  ANY() = default;
  ANY(const ANY&) = delete;
  ANY& operator=(const ANY&) = delete;
  virtual ~ANY() = default;

  virtual const ClassInfo& generating_class() const noexcept = 0;

  // The class's clean-up routine, called just before the object is freed.
  virtual void dispose() noexcept {}

  // The one standard-files object of the run.
  STD_FILES& io() const;
};

template <class T>
struct Reclaim {
  void operator()(T* object) const noexcept {
    object->dispose();
    object->~T();
    deallocate(object, sizeof(T));
  }
};

template <class T>
using Own = std::unique_ptr<T, Reclaim<T>>;

namespace detail {
void check_invariant_of_class(const ANY& object, const ClassInfo& info);
}  // namespace detail

namespace detail {
inline void check_invariant_as(const ANY& object, const ClassInfo& info) {
  if (!contracts_active()) return;
  if (!info.parents.empty()) {
    check_invariant_of_class(object, info);
  } else if (info.invariant != nullptr) {
    AssertionScope scope;
    info.invariant(object);
  }
}
}  // namespace detail

// Checks the invariant of `object`: the clauses of its ancestors before its
// own, each class once, those of ANY never. Skipped inside an assertion.
// A final class that names its ClassInfo is known here already, which
// spares a look at the object.
template <class T>
void check_invariant(const T& object) {
  if constexpr (std::is_final_v<T> && requires { T::class_info; }) detail::check_invariant_as(object, T::class_info);
  else detail::check_invariant_as(object, object.generating_class());
}

// An object the run time makes for itself: no invariant check.
template <class T, class... Arguments>
Own<T> make_object(Arguments&&... arguments) {
  static_assert(std::is_nothrow_constructible_v<T, Arguments...>, "work that can fail belongs in a creation procedure");
  void* memory = allocate(sizeof(T), Allocation::object);
  return Own<T>(new (memory) T(std::forward<Arguments>(arguments)...));
}

// A creation instruction, plain or with a creation procedure.
template <class T>
Own<T> create() {
  Own<T> object = make_object<T>();
  check_invariant(*object);
  return object;
}

template <class T, class... Arguments>
Own<T> create(void (T::*creation_procedure)(Arguments...), Arguments... arguments) {
  Own<T> object = make_object<T>();
  ((*object).*creation_procedure)(arguments...);
  check_invariant(*object);
  return object;
}

}  // namespace runtime
