// How engine.wasm's exports meet the page (ui/src/wasm/bridge.ts is their one caller).
//
// Text crosses as UTF-8 in the module's memory: the page copies each input into a buffer from
// tw_alloc and passes (pointer, length) pairs. An export that produces text returns a status
// (kOk or kFailed) and leaves the result, or on failure the error text, in an output buffer the
// module owns; the page reads it through tw_output_ptr/tw_output_len before its next call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"

#define TW_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace tallywise::wasm {

inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kFailed = 1;

inline std::string_view input(const char* data, std::size_t size) { return {data, size}; }

// Leaves text as the call's result.
std::int32_t succeed(std::string text);
// Leaves the error text as the call's result.
std::int32_t fail(std::string error);

// Reads the JSON input at (data, size) with reader, naming what it was on failure.
template <class T>
Result<T> readInput(const char* data, std::size_t size, std::string_view what,
                    Result<T> (*reader)(std::string_view)) {
  Result<T> read = reader(input(data, size));
  if (!read.ok()) return Failure{std::string(what) + ": " + read.error()};
  return read;
}

}  // namespace tallywise::wasm
