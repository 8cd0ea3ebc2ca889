// Compact JSON output that matches JavaScript's JSON.stringify byte for byte, so that records
// written natively, written by engine.wasm and written by the page compare equal:
// - numbers in the shortest form that reads back to the same double, laid out as JavaScript's
//   Number-to-text conversion does (1000000, 0.7, 1e+21, 1.5e-7); -0 as 0; NaN and the
//   infinities as null;
// - strings with " \ and control characters escaped (\b \f \n \r \t, else \u00XX), everything
//   else as UTF-8, except a lone surrogate (held in generalized UTF-8) written as \uXXXX.
//
// Usage:
//   JsonWriter w;
//   w.beginObject();
//   w.key("turns"); w.value(3);
//   w.endObject();
//   std::string text = w.take();   // {"turns":3}
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallywise {

// Appends a number as JavaScript writes it (see above).
void appendJsNumber(std::string& out, double value);

// Appends a JSON string literal, quotes included.
void appendJsonString(std::string& out, std::string_view text);

class JsonWriter {
 public:
  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }

  // The next member's name; the member's value follows with value() or begin...().
  void key(std::string_view name);

  void value(std::string_view text);
  void value(const char* text) { value(std::string_view(text)); }
  void value(const std::string& text) { value(std::string_view(text)); }
  void value(bool flag);
  void value(double number);
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  void value(T number) {
    value(static_cast<double>(number));
  }
  void null();

  // Writes text that already is one complete JSON value.
  void raw(std::string_view json);

  [[nodiscard]] const std::string& text() const { return out_; }
  [[nodiscard]] std::string take() { return std::move(out_); }

 private:
  void separate();
  void open(char bracket);
  void close(char bracket);

  std::string out_;
  bool needComma_ = false;
};

}  // namespace tallywise
