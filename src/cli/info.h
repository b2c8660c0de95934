// zelto-convert --info: each input read as a conversion reads it (the same
// format rules, model, record and assembly) and described as JSON on
// standard output instead of written as a scene.
#pragma once

#include <string>
#include <vector>

#include "cli/convert.h"
#include "cli/options.h"

namespace zelto::cli {

struct InfoOutcome {
  bool Ok = false;
  std::string Json;  // one object; empty when the input could not be read
  std::vector<Diagnostic> Lines;
};

InfoOutcome DescribeInput(const ConvertJob& job, const ConvertOptions& options);

// Describes every job: one input prints one JSON object, several an array
// of them in the order given (the ones that could not be read are left out
// and said on standard error). True when every input was described.
bool PrintInfo(const std::vector<ConvertJob>& jobs, const ConvertOptions& options);

}  // namespace zelto::cli
