/*
 * Runs the root creation under one call record, so a failure while the report is written shows
 * step 2 for make.
 */
#include "report/dorrivane.h"

#include "report/quorvell.h"
#include "runtime/calls.h"

const runtime::ClassInfo DORRIVANE::class_info{"DORRIVANE"};

void DORRIVANE::make() {
  runtime::CallRecord call("make", class_info.name);
  call.step(1);
  runtime::Own<QUORVELL> writer = runtime::create<QUORVELL>();
  call.step(2);
  writer->print_arguments();
  call.step(3);
}
