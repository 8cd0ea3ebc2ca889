// The lines a history scan leaves on stderr, for measuring the real app.
#pragma once

#include <cstdint>
#include <string>

#include "command_table.h"

namespace tallywise {

// What the page reports when a scan's result is on screen.
struct ScanMeasure {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t hits = 0;  // files served from the analysis cache
  std::uint64_t ms = 0;    // from the scan's start to its result shown
};

// "scan: FILES files, MB MB, HITS from cache, MS ms", MB in millions of bytes to one decimal.
std::string scanLogLine(const ScanMeasure& measure);

// log_scan (files, bytes, hits, ms: whole numbers): writes scanLogLine to stderr when the
// environment variable TALLYWISE_LOG contains "scan", and nothing otherwise; answers null.
Command scanLogCommand();

// log_scan_stored (ms: whole number, from the scan's start): the page has written what the
// scan found to its store, which it does only once the result is on screen. Under the same
// condition as log_scan writes "scan stored: MS ms", so that whoever stops the app after a
// scan can wait until its next start will find the records.
Command scanStoredLogCommand();

}  // namespace tallywise
