// The batch's jobs in order or side by side in child processes, and the
// lines said about them.
#include "cli/batch.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "base/live_temporaries.h"
#include "base/quoting.h"
#include "base/replace_file.h"
#include "base/temporary_names.h"

namespace zelto::cli {
namespace {

// The progress line on a terminal, rewritten in place.
class Progress {
 public:
  explicit Progress(bool shown) : shown_(shown) {}
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Show(size_t index, size_t count, const std::string& file, std::string_view stage) {
    if (!shown_) return;
    // Appended piece by piece: g++ 12 misreads "[" + string as an
    // overlapping copy (-Wrestrict).
    std::string text;
    if (count > 1)
      text.append("[")
          .append(std::to_string(index + 1))
          .append("/")
          .append(std::to_string(count))
          .append("] ");
    text.append(BareName(file)).append(": ").append(stage).append("...");
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
    dirty_ = true;
  }
  void Clear() {
    if (!dirty_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    dirty_ = false;
  }
  bool Shown() const { return shown_; }

 private:
  bool shown_;
  bool dirty_ = false;
};

// What became of one job: converted, failed, or kept as it was.
struct JobResult {
  ConvertOutcome Outcome;
  bool Skipped = false;
};

// Says each job's lines once it and every job before it have finished, so
// the lines come in the order of the inputs whatever order the jobs end in.
class Teller {
 public:
  Teller(const JobPlan& plan, const ConvertOptions& options)
      : plan_(plan),
        options_(options),
        results_(plan.Jobs.size()),
        allConverted_(plan.Refused.empty()),
        progress_(options.Quiet == 0 && ::isatty(STDERR_FILENO)) {}

  void Stage(size_t job, std::string_view stage) {
    progress_.Show(job, plan_.Jobs.size(), plan_.Jobs[job].Input, stage);
  }
  void Finished(size_t job, JobResult result) {
    results_[job] = std::move(result);
    while (!stopped_ && told_ < results_.size() && results_[told_]) Tell(told_++);
  }
  // A failure that concerns every input was told: no further job is started.
  bool Stopped() const { return stopped_; }
  bool AllConverted() const { return allConverted_; }

 private:
  void Tell(size_t index) {
    progress_.Clear();
    const ConvertJob& job = plan_.Jobs[index];
    const JobResult& result = *results_[index];
    if (result.Skipped) {
      if (options_.Quiet < kQuietNotes)
        PrintLine(BareName(job.Input) + ": skipped: " + QuotedName(job.Output) +
                  " is newer than the input");
      return;
    }
    const ConvertOutcome& outcome = result.Outcome;
    for (const Diagnostic& line : outcome.Lines)
      if (Said(line)) Print(line);
    if (outcome.Ok) return;
    allConverted_ = false;
    if (outcome.AffectsAll) {
      stopped_ = true;
      if (index + 1 < plan_.Jobs.size())
        PrintLine("stopped: the remaining " + std::to_string(plan_.Jobs.size() - index - 1) +
                  " inputs were not converted");
    }
  }

  // Errors always; warnings unless -qq; notes unless -q; what was written
  // on a terminal, with the progress.
  bool Said(const Diagnostic& line) const {
    if (line.Error) return true;
    if (line.Wrote) return progress_.Shown();
    return options_.Quiet < (line.Note ? kQuietNotes : kQuietErrors);
  }

  const JobPlan& plan_;
  const ConvertOptions& options_;
  std::vector<std::optional<JobResult>> results_;
  size_t told_ = 0;
  bool stopped_ = false;
  bool allConverted_;
  Progress progress_;
};

// The messages a child sends its parent: a byte of kind, four bytes of
// length, the payload.
constexpr char kStageMessage = 'S', kOutcomeMessage = 'O';

void PutNumber(std::string& out, uint32_t number) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(char((number >> shift) & 0xFF));
}
void PutText(std::string& out, std::string_view text) {
  PutNumber(out, uint32_t(text.size()));
  out.append(text);
}

// Reads what PutNumber and PutText wrote; false past the end.
struct Reader {
  std::string_view Data;
  bool Number(uint32_t& number) {
    if (Data.size() < 4) return false;
    number = 0;
    for (int i = 0; i < 4; ++i) number |= uint32_t(uint8_t(Data[size_t(i)])) << (8 * i);
    Data.remove_prefix(4);
    return true;
  }
  bool Text(std::string& text) {
    uint32_t length = 0;
    if (!Number(length) || Data.size() < length) return false;
    text.assign(Data.substr(0, length));
    Data.remove_prefix(length);
    return true;
  }
};

std::string Message(char kind, std::string_view payload) {
  std::string message(1, kind);
  PutText(message, payload);
  return message;
}

std::string EncodeOutcome(const ConvertOutcome& outcome) {
  std::string out;
  PutNumber(out, uint32_t(outcome.Ok) | uint32_t(outcome.AffectsAll) << 1);
  PutNumber(out, outcome.Atoms);
  PutNumber(out, outcome.Bonds);
  PutNumber(out, uint32_t(outcome.Lines.size()));
  for (const Diagnostic& line : outcome.Lines) {
    PutNumber(out, uint32_t(line.Error) | uint32_t(line.Note) << 1 | uint32_t(line.Wrote) << 2);
    PutText(out, line.File);
    PutText(out, line.Text);
    PutText(out, line.Part);
  }
  return out;
}

bool DecodeOutcome(std::string_view data, ConvertOutcome& outcome) {
  Reader in{data};
  uint32_t flags = 0, lines = 0;
  if (!in.Number(flags) || !in.Number(outcome.Atoms) || !in.Number(outcome.Bonds) ||
      !in.Number(lines))
    return false;
  outcome.Ok = flags & 1;
  outcome.AffectsAll = flags & 2;
  for (uint32_t i = 0; i < lines; ++i) {
    Diagnostic line;
    uint32_t kind = 0;
    if (!in.Number(kind) || !in.Text(line.File) || !in.Text(line.Text) || !in.Text(line.Part))
      return false;
    line.Error = kind & 1;
    line.Note = kind & 2;
    line.Wrote = kind & 4;
    outcome.Lines.push_back(std::move(line));
  }
  return in.Data.empty();
}

// Writes all of `data`; a parent that is gone is not the child's concern.
void WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t wrote = ::write(fd, data.data(), data.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    data.remove_prefix(size_t(wrote));
  }
}

// A worker process: it takes job numbers from its command pipe, one at a
// time, and answers each with the job's stages and outcome.
struct Child {
  pid_t Pid = -1;
  int Fd = -1;                // the read end of the child's answers
  int Command = -1;           // the write end of its job numbers
  std::optional<size_t> Job;  // the job it runs, none while it waits
  std::string Received;       // bytes not yet parsed into messages
};

// Runs the jobs in up to `workers` worker processes, started once each: a
// process per job would spend more on starting and ending than a small
// molecule's conversion takes.
class Pool {
 public:
  Pool(const JobPlan& plan, const ConvertOptions& options, const ConvertResources& resources,
       const TrivexCalls& trivex, Teller& teller, size_t workers)
      : plan_(plan),
        options_(options),
        resources_(resources),
        trivex_(trivex),
        teller_(teller),
        workers_(workers) {}

  void Run();

 private:
  bool StartWorker();
  [[noreturn]] void RunWorker(int commands, int answers);
  bool Give(Child& child);
  void Receive(Child& child);
  void Reap(Child& child);
  void StopAll(int signal);

  const JobPlan& plan_;
  const ConvertOptions& options_;
  const ConvertResources& resources_;
  const TrivexCalls& trivex_;
  Teller& teller_;
  size_t workers_;
  size_t next_ = 0;  // the first job not yet given to a worker
  std::vector<Child> running_;
  int signals_ = -1;  // a signalfd of the stop signals, held back meanwhile
  sigset_t savedMask_{};
};

void Pool::RunWorker(int commands, int answers) {
  // Ends with its parent, removing its temporary, when the parent is killed
  // by a signal it cannot pass on.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  ::close(signals_);
  for (const Child& other : running_) {
    ::close(other.Fd);
    ::close(other.Command);
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
  for (;;) {
    unsigned char number[4];
    size_t got = 0;
    while (got < sizeof number) {
      const ssize_t read = ::read(commands, number + got, sizeof number - got);
      if (read < 0 && errno == EINTR) continue;
      if (read <= 0) ::_exit(0);  // no further job
      got += size_t(read);
    }
    const size_t job = size_t(number[0]) | size_t(number[1]) << 8 | size_t(number[2]) << 16 |
                       size_t(number[3]) << 24;
    if (job >= plan_.Jobs.size()) ::_exit(1);
    try {
      const ConvertOutcome outcome = ConvertOne(
          plan_.Jobs[job], options_, resources_, trivex_,
          [answers](std::string_view stage) { WriteAll(answers, Message(kStageMessage, stage)); });
      WriteAll(answers, Message(kOutcomeMessage, EncodeOutcome(outcome)));
    } catch (const std::bad_alloc&) {
      ::_exit(1);  // the parent tells the job's end without an outcome
    }
  }
}

bool Pool::StartWorker() {
  int answers[2], commands[2];
  if (::pipe2(answers, O_CLOEXEC) != 0) return false;
  if (::pipe2(commands, O_CLOEXEC) != 0) {
    ::close(answers[0]);
    ::close(answers[1]);
    return false;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    for (const int fd : {answers[0], answers[1], commands[0], commands[1]}) ::close(fd);
    return false;
  }
  if (pid == 0) {
    ::close(answers[0]);
    ::close(commands[1]);
    RunWorker(commands[0], answers[1]);
  }
  ::close(answers[1]);
  ::close(commands[0]);
  Child child;
  child.Pid = pid;
  child.Fd = answers[0];
  child.Command = commands[1];
  running_.push_back(std::move(child));
  return true;
}

// Gives the waiting worker the next job to convert, skipping the outputs
// that are newer than their inputs. False when no job is left.
bool Pool::Give(Child& child) {
  while (next_ < plan_.Jobs.size()) {
    const size_t job = next_++;
    if (options_.SkipExisting && OutputIsNewer(plan_.Jobs[job])) {
      teller_.Finished(job, JobResult{{}, true});
      if (teller_.Stopped()) return false;
      continue;
    }
    const unsigned char number[4] = {uint8_t(job), uint8_t(job >> 8), uint8_t(job >> 16),
                                     uint8_t(job >> 24)};
    child.Job = job;
    WriteAll(child.Command, std::string_view(reinterpret_cast<const char*>(number), 4));
    return true;
  }
  return false;
}

void Pool::Receive(Child& child) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(child.Fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      Reap(child);
      return;
    }
    child.Received.append(buffer, size_t(got));
    break;
  }
  for (;;) {
    Reader in{child.Received};
    if (in.Data.size() < 1) return;
    const char kind = in.Data[0];
    in.Data.remove_prefix(1);
    std::string payload;
    if (!in.Text(payload)) return;  // the rest is still on its way
    child.Received.erase(0, child.Received.size() - in.Data.size());
    if (!child.Job) continue;
    if (kind == kStageMessage) {
      teller_.Stage(*child.Job, payload);
    } else if (kind == kOutcomeMessage) {
      JobResult result;
      if (!DecodeOutcome(payload, result.Outcome))
        result.Outcome.Lines = {
            {plan_.Jobs[*child.Job].Input, "the conversion's outcome was lost", true}};
      const size_t job = *child.Job;
      child.Job.reset();
      teller_.Finished(job, std::move(result));
    }
  }
}

// The temporaries a worker that died while converting `job` may have left:
// it could not remove them itself, and it is gone now, so the sweep of the
// folders it wrote in takes them.
void RemoveTemporariesOfDeadWorker(const ConvertJob& job, const ConvertResources& resources) {
  std::vector<std::string> folders = TemporaryFoldersOf(job.OutputPath);
  if (!resources.PreviewFile.empty())
    folders.push_back(TemporaryFoldersOf(resources.PreviewFile)[0]);
  for (const std::string& folder : folders) RemoveStaleTemporaries(folder);
}

// The worker closed its answers: it has ended or is about to. A job it was
// running is told as ended without an outcome.
void Pool::Reap(Child& child) {
  ::close(child.Fd);
  ::close(child.Command);
  child.Fd = child.Command = -1;
  int status = 0;
  while (::waitpid(child.Pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!child.Job) return;
  RemoveTemporariesOfDeadWorker(plan_.Jobs[*child.Job], resources_);
  JobResult result;
  const std::string how = WIFSIGNALED(status)
                              ? std::string("by signal ") + std::to_string(WTERMSIG(status)) +
                                    " (" + ::strsignal(WTERMSIG(status)) + ")"
                              : "with status " + std::to_string(WEXITSTATUS(status));
  result.Outcome.Lines.push_back(
      {plan_.Jobs[*child.Job].Input, "the conversion ended unexpectedly, " + how, true});
  const size_t job = *child.Job;
  child.Job.reset();
  teller_.Finished(job, std::move(result));
}

// Passes `signal` on to every worker and waits for them all.
void Pool::StopAll(int signal) {
  for (Child& child : running_)
    if (child.Fd >= 0) ::kill(child.Pid, signal);
  for (Child& child : running_) {
    if (child.Fd < 0) continue;
    ::close(child.Fd);
    ::close(child.Command);
    while (::waitpid(child.Pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  running_.clear();
}

void Pool::Run() {
  // A stop signal is taken in the loop, passed on to the workers, and then
  // ends this process by the same signal once they are gone.
  const sigset_t stops = StopSignalSet();
  ::pthread_sigmask(SIG_BLOCK, &stops, &savedMask_);
  signals_ = ::signalfd(-1, &stops, SFD_CLOEXEC);
  int stopSignal = 0;
  std::vector<pollfd> ready;
  while (stopSignal == 0 && !teller_.Stopped()) {
    // As many workers as there are jobs left for them, up to the count.
    size_t busy = 0;
    for (const Child& child : running_) busy += child.Job.has_value();
    while (running_.size() < workers_ && busy + (plan_.Jobs.size() - next_) > running_.size())
      if (!StartWorker()) break;
    for (Child& child : running_)
      if (!child.Job && !teller_.Stopped() && !Give(child)) break;
    if (teller_.Stopped()) break;
    if (running_.empty()) {
      // No process to spare: the next job runs here.
      if (next_ >= plan_.Jobs.size()) break;
      const size_t job = next_++;
      JobResult result;
      if (options_.SkipExisting && OutputIsNewer(plan_.Jobs[job]))
        result.Skipped = true;
      else
        result.Outcome = ConvertOne(plan_.Jobs[job], options_, resources_, trivex_);
      teller_.Finished(job, std::move(result));
      continue;
    }
    // Every job given and answered: the workers are let go.
    bool anyBusy = false;
    for (const Child& child : running_) anyBusy |= child.Job.has_value();
    if (!anyBusy && next_ >= plan_.Jobs.size()) break;

    ready.clear();
    for (const Child& child : running_) ready.push_back({child.Fd, POLLIN, 0});
    if (signals_ >= 0) ready.push_back({signals_, POLLIN, 0});
    if (::poll(ready.data(), ready.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (signals_ >= 0 && ready.back().revents) {
      signalfd_siginfo info{};
      if (::read(signals_, &info, sizeof info) == ssize_t(sizeof info))
        stopSignal = int(info.ssi_signo);
    }
    for (size_t i = 0; i < running_.size(); ++i)
      if (ready[i].revents) Receive(running_[i]);
    std::erase_if(running_, [](const Child& child) { return child.Fd < 0; });
  }
  if (stopSignal) StopAll(stopSignal);
  // Idle workers end when their command pipe closes; one still converting
  // after a failure that stopped the batch is stopped.
  for (Child& child : running_) {
    ::close(child.Command);
    child.Command = -1;
    if (child.Job) ::kill(child.Pid, SIGTERM);
  }
  for (Child& child : running_) {
    ::close(child.Fd);
    while (::waitpid(child.Pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  running_.clear();
  if (signals_ >= 0) ::close(signals_);
  ::pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
  if (stopSignal) ::raise(stopSignal);
}

}  // namespace

void PrintLine(const std::string& line) {
  // The names in a line are quoted where it was made; a text that came from
  // elsewhere (a library's message quoting the file) cannot split it either.
  std::fprintf(stderr, "zelto-convert: %s\n", PrintableText(line).c_str());
}

void Print(const Diagnostic& line) {
  if (line.Wrote) return PrintLine(line.Text);
  PrintLine(BareName(line.File) + line.Part + ": " +
            (line.Error  ? ""
             : line.Note ? "note: "
                         : "warning: ") +
            line.Text);
}

int MachineCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? int(online) : 1;
}

bool OutputIsNewer(const ConvertJob& job) {
  struct stat input {
  }, output{};
  if (::stat(job.InputPath.c_str(), &input) != 0 || !S_ISREG(input.st_mode)) return false;
  if (::stat(job.OutputPath.c_str(), &output) != 0 || !S_ISREG(output.st_mode)) return false;
  const timespec& in = input.st_mtim;
  const timespec& out = output.st_mtim;
  return out.tv_sec > in.tv_sec || (out.tv_sec == in.tv_sec && out.tv_nsec > in.tv_nsec);
}

bool RunBatch(const JobPlan& plan, const ConvertOptions& options, const ConvertResources& resources,
              const TrivexCalls& trivex) {
  Teller teller(plan, options);
  const size_t workers = size_t(options.Jobs > 0 ? options.Jobs : MachineCores());
  if (workers > 1 && plan.Jobs.size() > 1) {
    Pool(plan, options, resources, trivex, teller, workers).Run();
    return teller.AllConverted();
  }
  for (size_t i = 0; i < plan.Jobs.size() && !teller.Stopped(); ++i) {
    const ConvertJob& job = plan.Jobs[i];
    JobResult result;
    if (options.SkipExisting && OutputIsNewer(job))
      result.Skipped = true;
    else
      result.Outcome = ConvertOne(job, options, resources, trivex,
                                  [&](std::string_view stage) { teller.Stage(i, stage); });
    teller.Finished(i, std::move(result));
  }
  return teller.AllConverted();
}

}  // namespace zelto::cli
