// DORRIVANE: the root class. Its creation procedure `make` is the whole
// run: it creates the writer and has it write the report.
#pragma once

#include "runtime/objects.h"

class DORRIVANE final : public runtime::ANY {
 public:
  static const runtime::ClassInfo class_info;
  const runtime::ClassInfo& generating_class() const noexcept override { return class_info; }

  DORRIVANE() noexcept = default;

  void make();
};
