// The batch: every planned job converted, one after the other or several at
// a time (-j), and what is said about each on standard error.
//
// Several at a time, the jobs run in worker processes, forked from the
// converter once the library is bound: Trivex keeps its state for the whole
// process, so two conversions in one process would share it, and a process
// also keeps one file's faults away from the others. Each worker takes one
// job after the other through a pipe, as -j 1 takes them in one process, and
// sends the job's stages and outcome back; the parent says every job's lines
// in the order of the inputs, so the lines, the files written and the exit
// status are those of -j 1.
#pragma once

#include <string>

#include "cli/convert.h"
#include "cli/options.h"
#include "scene/trivex_calls.h"

namespace zelto::cli {

// "zelto-convert: <line>" on standard error.
void PrintLine(const std::string& line);
// "zelto-convert: FILE: [warning: ]TEXT".
void Print(const Diagnostic& line);

// The cores this process may run on (at least 1).
int MachineCores();

// With --skip-existing: the output exists and was changed after the input.
bool OutputIsNewer(const ConvertJob& job);

// Converts the plan's jobs, options.Jobs at a time (0: MachineCores()).
// True when every job was converted or skipped.
bool RunBatch(const JobPlan& plan, const ConvertOptions& options, const ConvertResources& resources,
              const TrivexCalls& trivex);

}  // namespace zelto::cli
