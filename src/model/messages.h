// Where the core sends what the user must see: diagnostic boxes and beeps.
//
// The desktop shows a message box captioned "Debugger"; the converter and the
// tests collect the texts. Core code never talks to a window directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelto {

// What every command says when memory runs out.
inline constexpr std::string_view kNoMemoryText = "Memory allocation failed";

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A diagnostic text: load and parse failures, "Memory allocation failed".
  virtual void DebugMessage(std::string_view text) = 0;
  // A diagnostic number (an I/O result, a parse stage), shown as decimal text.
  virtual void DebugNumber(int64_t number) { DebugMessage(std::to_string(number)); }
  // The platform's standard beep.
  virtual void Beep() = 0;
};

// Keeps every message and counts the beeps; for tests and batch use.
class CollectingMessages : public MessageSink {
 public:
  void DebugMessage(std::string_view text) override { Texts.emplace_back(text); }
  void Beep() override { ++Beeps; }

  std::vector<std::string> Texts;
  int Beeps = 0;
};

}  // namespace zelto
