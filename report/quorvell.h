// QUORVELL: the writer of the report. `print_arguments` writes the line of
// the command name, then one numbered line for every word of the command
// line, word 0 included, each built whole and then written with one
// `put_string` and one `put_new_line`.
#pragma once

#include "runtime/objects.h"

class QUORVELL final : public runtime::ANY {
 public:
  static const runtime::ClassInfo class_info;
  const runtime::ClassInfo& generating_class() const noexcept override { return class_info; }

  QUORVELL() noexcept = default;

  void print_arguments();
};
