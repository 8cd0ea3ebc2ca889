/*
 * Looks up a command by name, turns the request body into checked arguments and runs it, with
 * refusals sent through the same reply as results. The builder functions wrap a plain function
 * into a Command that either replies at once or computes on a worker and replies later. A
 * JSON-text command is a worker command whose string result is flagged, so that transports can ask
 * the table how to send it and how large a body to accept.
 */
#include "command_table.h"

#include <memory>
#include <optional>
#include <utility>

#include "worker.h"

namespace tallywise {
namespace {

// The refusal for an argument that is missing or not of its kind, or nothing when it fits.
std::optional<std::string> checkArgument(std::string_view command, const ArgSpec& wanted, const Json& args) {
  // For a byteOffset, 7 passes while -1 and 7.0 are refused.
  const auto found = args.find(wanted.name);
  const std::string prefix = std::string(command) + ": argument \"" + wanted.name + "\" ";
  if (found == args.end()) return prefix + "is missing";
  switch (wanted.kind) {
    case ArgKind::text:
      if (!found->is_string()) return prefix + "must be a text";
      break;
    case ArgKind::byteOffset:
      // Negative numbers parse as signed and fractions or exponents as floating point, so only
      // a plain non-negative integer is unsigned here.
      if (!found->is_number_unsigned()) return prefix + "must be a non-negative whole number";
      break;
    case ArgKind::list:
      if (!found->is_array()) return prefix + "must be a list";
      break;
    case ArgKind::record:
      if (!found->is_object()) return prefix + "must be an object";
      break;
    case ArgKind::flag:
      if (!found->is_boolean()) return prefix + "must be true or false";
      break;
  }
  return std::nullopt;
}

}  // namespace

Command syncCommand(std::string name, std::vector<ArgSpec> args, std::function<CommandResult(const Json& args)> run) {
  return Command{std::move(name), std::move(args),
                 [run = std::move(run)](const Json& checked, Reply reply) { reply(run(checked)); }};
}

Command workerCommand(std::string name, std::vector<ArgSpec> args, std::function<CommandResult(const Json& args)> run) {
  // Held through a shared pointer so that overlapping calls use one function object instead of
  // copying its captures for each call.
  auto shared = std::make_shared<const std::function<CommandResult(const Json&)>>(std::move(run));
  return Command{std::move(name), std::move(args), [shared](const Json& checked, Reply reply) {
                   // The arguments are copied into the job because invoke's own Json is destroyed
                   // when it returns, possibly before the worker runs.
                   onWorker<Json>([shared, args = checked] { return (*shared)(args); }, std::move(reply));
                 }};
}

Command jsonTextCommand(std::string name, std::vector<ArgSpec> args, std::function<Result<std::string>(const Json& args)> run) {
  Command command = workerCommand(std::move(name), std::move(args), [run = std::move(run)](const Json& checked) -> CommandResult {
    Result<std::string> written = run(checked);
    if (!written.ok()) return Failure{written.error()};
    return Json(std::move(written).value());
  });
  command.writesJson = true;
  return command;
}

void CommandTable::add(Command command) {
  // Copied first, since the command is moved in the next statement and must keep its own name as
  // well as supply the key.
  std::string name = command.name;
  commands_.insert_or_assign(std::move(name), std::move(command));
}

void CommandTable::invoke(std::string_view name, std::string_view body, Reply reply) const {
  const auto command = commands_.find(name);
  if (command == commands_.end()) return reply(Failure{"unknown command \"" + std::string(name) + "\""});
  // Must come before the parse below: such a body is passed on whole, and no argument check
  // applies to it.
  if (command->second.readsBodyText) return command->second.run(Json(std::string(body)), std::move(reply));
  // An empty body becomes {}, so a command without arguments runs and one with arguments is
  // refused for the first one missing.
  const Json args = body.empty() ? Json::object() : parseJsonText(body);
  if (!args.is_object()) return reply(Failure{std::string(name) + ": the arguments must be a JSON object"});
  for (const ArgSpec& wanted : command->second.args) {
    if (auto refusal = checkArgument(name, wanted, args)) return reply(Failure{std::move(*refusal)});
  }
  command->second.run(args, std::move(reply));
}

bool CommandTable::writesJson(std::string_view name) const {
  const auto command = commands_.find(name);
  return command != commands_.end() && command->second.writesJson;
}

std::size_t CommandTable::maxBodyBytes(std::string_view name) const {
  const auto command = commands_.find(name);
  // An unknown name still gets a limit here; its refusal comes from invoke.
  return command != commands_.end() ? command->second.maxBodyBytes : kMaxIpcBodyBytes;
}

}  // namespace tallywise
