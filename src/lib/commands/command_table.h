// The command layer shared by the app and tallywise-devserver: named commands, their argument
// checking and their result-or-error replies. Knows nothing of GTK, WebKit or HTTP.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"
#include "result.h"

namespace tallywise {

// The largest request body either transport takes for a command, unless the command says
// otherwise. Arguments are paths, numbers and the model list: the largest, summarize_transcripts'
// batch of at most 256 listing entries, comes to tens of kB. A larger body is refused before it
// is held whole or parsed, so no client can make the host buffer and parse whatever it sends.
inline constexpr std::size_t kMaxIpcBodyBytes = std::size_t{1} << 20;

// A command's outcome: its JSON result, or the error text the page receives as the rejection.
using CommandResult = Result<Json>;
// Receives a command's outcome, exactly once, on the main thread.
using Reply = std::function<void(CommandResult)>;
// Delivers a host event, its payload given as JSON text, to every page listener of its name.
// Main thread.
using EmitEvent = std::function<void(std::string_view event, std::string_view payloadJson)>;

enum class ArgKind {
  text,        // a JSON string
  byteOffset,  // a JSON integer from 0 to 2^64 - 1: no sign, no fraction, no exponent
  list,        // a JSON array
  record,      // a JSON object
  flag,        // true or false
};

struct ArgSpec {
  std::string name;
  ArgKind kind;
};

struct Command {
  std::string name;
  std::vector<ArgSpec> args;  // all required; members not named here are ignored
  // Runs with arguments already checked against `args`. Main thread. A command that works off
  // the main thread (workerCommand) hands its outcome back with dispatch() and replies there.
  std::function<void(const Json& args, Reply reply)> run;
  // The result is a JSON string whose text is the whole result, already written as JSON (see
  // jsonTextCommand): transports send that text as it stands.
  bool writesJson = false;
  // The largest request body the transports take for it (see kMaxIpcBodyBytes).
  std::size_t maxBodyBytes = kMaxIpcBodyBytes;
  // `run` gets the request body as it came, as a JSON string, unparsed and unchecked (`args`
  // stays empty): for a body too large to parse on the main thread, which the command reads
  // with the engine's own reader on a worker.
  bool readsBodyText = false;
};

// A command that finishes before returning: its function's value is the reply. For commands
// that only touch the main thread's own state (the window, the event loop).
Command syncCommand(std::string name, std::vector<ArgSpec> args, std::function<CommandResult(const Json& args)> run);

// A command whose function runs on a worker thread (runOnWorker) and whose value comes back to
// the main thread through dispatch(): for anything that touches files or the network, so the
// window and every other command stay responsive meanwhile. `run` may be called on several
// workers at once. An exception it throws (a failed allocation) becomes the error reply.
Command workerCommand(std::string name, std::vector<ArgSpec> args, std::function<CommandResult(const Json& args)> run);

// A workerCommand whose function writes its result as JSON text itself: for results the
// engine writes (its records, as the page's JSON.stringify writes them), which would otherwise
// be built into a JSON value only to be written again. `run` must yield one complete,
// compact JSON value. Replies carry the text as a JSON string (see Command::writesJson).
Command jsonTextCommand(std::string name, std::vector<ArgSpec> args, std::function<Result<std::string>(const Json& args)> run);

class CommandTable {
 public:
  // Adds (or replaces) the command of that name. Main thread only.
  void add(Command command);

  // Runs the command `name` with the arguments given as the JSON object text `body` (an empty
  // body means no arguments). An unknown name, a body that is not a JSON object, or a missing
  // or mistyped argument is refused with an error reply before the command runs.
  // Main thread only; `reply` may be called before this returns (refusals, syncCommand) or from
  // the main loop later (workerCommand).
  void invoke(std::string_view name, std::string_view body, Reply reply) const;

  // Whether the command `name` writes its result as JSON text (see Command). Main thread only.
  bool writesJson(std::string_view name) const;

  // The largest request body the command `name` takes: kMaxIpcBodyBytes for an unknown name.
  // Main thread only.
  std::size_t maxBodyBytes(std::string_view name) const;

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace tallywise
