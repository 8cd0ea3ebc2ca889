// `list_transcripts` and `read_from` as commands, and `app_version`, which both hosts answer.
#pragma once

#include <memory>
#include <vector>

#include "command_table.h"
#include "early_listing.h"

namespace tallywise {

// list_transcripts (no arguments): the TranscriptInfo list of the projects root as a JSON array;
// the first call takes `early`'s listing when there is one (see EarlyListing), every other
// call lists the folder afresh.
// list_transcripts_since (digest: text): {digest, entries}: the listing list_transcripts would
// give now as `entries`, and the digest of its text, which differs from any other listing's;
// without `entries` when that digest is the one given. A page that keeps what it made of a
// listing with its digest thus learns that nothing changed without the listing crossing to it.
// Shares list_transcripts' early listing: whichever of the two is called first takes it.
// read_from (path: text, offset: byteOffset): {content, nextOffset}, or the error text of the
// path guard or of the read.
// summarize_transcripts (entries: TranscriptInfo list, models: model list, config: CoachConfig):
// per entry, in order, the SessionSummary the history scan would build from read_from's text,
// or read_from's error text for that path; the files are analysed where they lie, over all
// cores, without their text crossing to the page.
// transcript_turns (path: text): the Turn list the page would assemble from read_from's text of
// that path at offset 0, or read_from's error text; the text stays in the host.
// projects_root (no arguments): the projects root in use, as the user reads it
// (displayedProjectsRoot: "~/.claude/projects", or where CLAUDE_CONFIG_DIR puts it).
// The five above run on a worker thread and reply through the main loop; each call computes the
// projects root afresh. log_scan, log_scan_stored: see scan_log.h.
std::vector<Command> transcriptCommands(std::shared_ptr<EarlyListing> early = nullptr);

// app_version (no arguments): the version text, e.g. "0.2.3".
Command versionCommand();

}  // namespace tallywise
