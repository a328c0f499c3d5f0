/*
 * Writes the report under a call record whose step is set before the work it stands for. Each line
 * is joined from short strings, put out, then ended by its own new-line call. The strings of a
 * line live in an inner block, so they go out of scope before the next step.
 */
#include "report/quorvell.h"

#include <cstdint>

#include "runtime/arguments.h"
#include "runtime/calls.h"
#include "runtime/output.h"

using runtime::ARGUMENTS;
using runtime::Own;
using runtime::STRING;

const runtime::ClassInfo QUORVELL::class_info{"QUORVELL"};

void QUORVELL::print_arguments() {
  runtime::CallRecord call("print_arguments", class_info.name);

  call.step(1);
  Own<ARGUMENTS> args = runtime::create<ARGUMENTS>();

  call.step(2);
  {
    runtime::STD_FILES& files = io();
    Own<STRING> label = STRING::literal("command name: ");
    Own<STRING> line = label->plus(&args->command_name());
    files.put_string(line.get());
  }

  call.step(3);
  io().put_new_line();

  call.step(4);
  std::int32_t i = 0;

  call.step(5);
  if (args->argument_count() >= i) {
    do {
      call.step(6);
      {
        runtime::STD_FILES& files = io();
        Own<STRING> label = STRING::literal("argument ");
        Own<STRING> number = STRING::decimal(i);
        Own<STRING> numbered = label->plus(number.get());
        Own<STRING> separator = STRING::literal(": ");
        Own<STRING> prefix = numbered->plus(separator.get());
        Own<STRING> word = args->argument(i);
        Own<STRING> line = prefix->plus(word.get());
        files.put_string(line.get());
      }

      call.step(7);
      io().put_new_line();

      call.step(8);
      ++i;

      call.step(9);
    } while (args->argument_count() >= i);
  }
  call.step(9);
}
