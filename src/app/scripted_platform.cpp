// The scripted platform's records and answers.
#include "app/scripted_platform.h"

#include <cstdio>

#include "app/application.h"

namespace zelto {
namespace {

// Plays the desktop's part from prepared answers and keeps a record of what was asked. A dialog
// call first stores its request or state, then takes the front answer of its own queue, so answers
// must be queued before the command that needs them runs. Posted commands go both into a lasting
// history and into a pending queue, which RunPosted drains into the application.
template <typename Answer>
std::optional<FileChoice> TakeAnswer(std::deque<Answer>& answers) {
  if (answers.empty()) return std::nullopt;
  auto answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

template <typename State>
bool AnswerDialog(std::deque<std::function<bool(State&)>>& answers, std::vector<State>& shown,
                  State& state) {
  // Copied before the answer runs, because the answer edits `state` in place.
  shown.push_back(state);
  if (answers.empty()) return false;
  // Moved out and popped before the call, so an answer that opens the same kind of dialog gets the
  // next entry, not itself.
  auto answer = std::move(answers.front());
  answers.pop_front();
  // Calling an empty std::function would throw, so it counts as a cancel.
  return answer ? answer(state) : false;
}

}  // namespace

void ScriptedPlatform::ShowMessageBox(std::string_view caption, std::string_view text) {
  Boxes.push_back({std::string(caption), std::string(text), false});
  if (EchoMessages)
    std::fprintf(stderr, "%.*s: %.*s\n", int(caption.size()), caption.data(), int(text.size()),
                 text.data());
}

// Text comes before caption here, the reverse of ShowMessageBox; the record stores the caption
// first in both cases.
void ScriptedPlatform::AlertMessage(std::string_view text, std::string_view caption) {
  Boxes.push_back({std::string(caption), std::string(text), true});
  if (EchoMessages)
    std::fprintf(stderr, "%.*s: %.*s\n", int(caption.size()), caption.data(), int(text.size()),
                 text.data());
}

std::optional<FileChoice> ScriptedPlatform::OpenFileDialog(const FileDialogRequest& request) {
  OpenRequests.push_back(request);
  return TakeAnswer(OpenAnswers);
}

std::optional<FileChoice> ScriptedPlatform::SaveFileDialog(const FileDialogRequest& request) {
  SaveRequests.push_back(request);
  return TakeAnswer(SaveAnswers);
}

void ScriptedPlatform::PostCommand(int command, int marker) {
  PostedCommand post{command, marker, false};
  Queue.push_back(post);
  Posted.push_back(post);
}

// Uses the same queue as the commands, so those posted earlier still run first.
void ScriptedPlatform::PostClose() {
  PostedCommand post{0, 0, true};
  Queue.push_back(post);
  Posted.push_back(post);
}

bool ScriptedPlatform::RunRadiusDialog(RadiusDialogState& state) {
  return AnswerDialog(RadiusAnswers, RadiusShown, state);
}

bool ScriptedPlatform::RunRenderingDialog(RenderingDialogState& state) {
  return AnswerDialog(RenderingAnswers, RenderingShown, state);
}

bool ScriptedPlatform::RunDisplayDialog(DisplayDialogState& state) {
  return AnswerDialog(DisplayAnswers, DisplayShown, state);
}

bool ScriptedPlatform::RunPrintDialog(PrintDialogState& state) {
  return AnswerDialog(PrintAnswers, PrintShown, state);
}

bool ScriptedPlatform::RunPartDialog(PartDialogState& state) {
  return AnswerDialog(PartAnswers, PartShown, state);
}

bool ScriptedPlatform::RunSelectionDialog(SelectionDialogState& state) {
  for (;;) {
    SelectionShown.push_back(state);
    if (SelectionAnswers.empty()) return false;
    auto answer = std::move(SelectionAnswers.front());
    SelectionAnswers.pop_front();
    if (!answer || !answer(state)) return false;
    if (!state.Check || state.Check(state)) return true;
  }
}

std::optional<Rgb> ScriptedPlatform::RunColourDialog(Rgb initial, std::string_view) {
  ColourAsked.push_back(initial);
  if (ColourAnswers.empty()) return std::nullopt;
  const std::optional<Rgb> answer = ColourAnswers.front();
  ColourAnswers.pop_front();
  return answer;
}

void ScriptedPlatform::ConsoleLine(std::string_view line) {
  Console.emplace_back(line);
  if (EchoConsole) std::printf("%.*s\n", int(line.size()), line.data());
}

// Calls nest: true, true, false leaves a depth of 1 and a shown count of 2. A surplus false is
// ignored, so the depth stays at 0 or above.
void ScriptedPlatform::SetWaitCursor(bool waiting) {
  if (waiting) {
    ++WaitCursorDepth;
    ++WaitCursorShown;
  } else if (WaitCursorDepth > 0) {
    --WaitCursorDepth;
  }
}

std::vector<std::string> ScriptedPlatform::DebugTexts() const {
  std::vector<std::string> texts;
  for (const ShownBox& box : Boxes)
    if (!box.Alert && box.Caption == "Debugger") texts.push_back(box.Text);
  return texts;
}

bool RunPosted(ScriptedPlatform& platform, ZeltoApp& app, int limit) {
  for (int run = 0; run < limit && !platform.Queue.empty(); ++run) {
    // Copied and removed before it runs, since the command may post more to the same queue.
    PostedCommand next = platform.Queue.front();
    platform.Queue.pop_front();
    if (next.Close) {
      // Commands waiting behind the close are dropped. Clearing comes before OnClose, so anything
      // posted during the shut-down stays in the queue.
      platform.Queue.clear();
      app.OnClose();
      return true;
    }
    app.OnCommand(next.Command, next.Marker);
  }
  // Reached on an empty queue and on the limit alike; a queue that still holds entries tells the
  // second case.
  return false;
}

}  // namespace zelto
