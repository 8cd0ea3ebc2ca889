#include "transcript_commands.h"

#include "identity.h"
#include "list_transcripts.h"
#include "projects_root.h"
#include "read_transcript.h"
#include "resolve_transcript_path.h"

namespace tallywise {
namespace {

Json toJson(const TranscriptInfo& info) {
  return Json{{"path", info.path},
              {"project", info.project},
              {"sessionId", info.sessionId},
              {"size", info.size},
              {"mtimeMs", info.mtimeMs}};
}

CommandResult listTranscriptsCommand(const Json&) {
  Json list = Json::array();
  for (const TranscriptInfo& info : listTranscripts(projectsRoot())) list.push_back(toJson(info));
  return list;
}

CommandResult readFromCommand(const Json& args) {
  const Result<std::string> path = resolveTranscriptPath(projectsRoot(), args["path"].get_ref<const std::string&>());
  if (!path.ok()) return Failure{path.error()};
  Result<ReadChunk> chunk = readTranscriptFrom(path.value(), args["offset"].get<std::uint64_t>());
  if (!chunk.ok()) return Failure{chunk.error()};
  ReadChunk read = std::move(chunk).value();
  // Member by member: an initializer list would copy the content, which may be hundreds of MB.
  Json reply = Json::object();
  reply["content"] = std::move(read.content);
  reply["nextOffset"] = read.nextOffset;
  return reply;
}

}  // namespace

std::vector<Command> transcriptCommands() {
  return {
      syncCommand("list_transcripts", {}, listTranscriptsCommand),
      syncCommand("read_from", {{"path", ArgKind::text}, {"offset", ArgKind::byteOffset}}, readFromCommand, "content"),
  };
}

Command versionCommand() {
  return syncCommand("app_version", {}, [](const Json&) -> CommandResult { return Json(std::string(kVersion)); });
}

}  // namespace tallywise
