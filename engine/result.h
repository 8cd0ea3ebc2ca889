// A value or the text of what went wrong: what crosses every boundary instead of an exception
// (the wasm exports, the host's commands, the tools, the record readers). The one such type in
// the program: the engine builds with -fno-exceptions and the host uses it too.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tallywise {

// A failure's text, worded for the page (it becomes the rejection value of its call).
struct Failure {
  std::string text;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  // value() only when ok(), error() only when not.
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const std::string& error() const { return std::get<1>(state_).text; }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace tallywise
