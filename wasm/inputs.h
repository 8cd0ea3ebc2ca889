// The inputs several exports share, read from what the page passes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records.h"
#include "result.h"

namespace tallywise::wasm {

// The model list and thresholds an analysis runs under; as JSON it is the analysis key.
struct Analysis {
  ModelList models;
  CoachConfig config;
};

// The model list and the CoachConfig, each as JSON.
[[nodiscard]] Result<Analysis> readAnalysis(const char* models, std::size_t modelsSize,
                                            const char* config, std::size_t configSize);

}  // namespace tallywise::wasm
