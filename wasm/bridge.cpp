/*
 * Holds the latest result or error text in one string, which the two exports expose.
 */
#include "bridge.h"

#include <utility>

namespace tallywise::wasm {

namespace {
std::string output;
}  // namespace

std::int32_t succeed(std::string text) {
  output = std::move(text);
  return kOk;
}

std::int32_t fail(std::string error) {
  output = std::move(error);
  return kFailed;
}

}  // namespace tallywise::wasm

// Fetch this anew after each call: replacing output can move its text.
TW_EXPORT("tw_output_ptr") const char* tw_output_ptr() { return tallywise::wasm::output.data(); }
TW_EXPORT("tw_output_len") std::size_t tw_output_len() { return tallywise::wasm::output.size(); }
