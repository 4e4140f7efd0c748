#include "errors/diagnosis/describe.h"

#include <cstring>

#include "errors/diagnosis/cause_words.h"
#include "errors/diagnosis/check_findings.h"
#include "runtime/host_access.h"
#include "runtime/host_words.h"
#include "runtime/io_codes.h"

namespace errors {

namespace {

void add(console::ReportLine& line, const char* text) { console::report_add(line, text); }

// A part of the name asked: its CP437 bytes, as the BBS's records hold them.
void add_part(console::ReportLine& line, const runtime::NameResolution& r, const runtime::NameError& e) {
  size_t n = std::strlen(r.asked);
  size_t at = e.at < n ? e.at : n;
  size_t length = e.length < n - at ? e.length : n - at;
  console::report_add_cp437(line, reinterpret_cast<const uint8_t*>(r.asked) + at, length);
}

// What stopped the open of a file that was found; false when nothing did.
bool add_open_refusal(console::ReportLine& line, const runtime::OpenAccount& a) {
  if (a.open_code == 0) return false;
  if (runtime::refused_link(a) != nullptr) {
    add(line, ": ");
    add(line, refused_link_words);
  } else if (a.open_loop) {
    add(line, ": a loop of links");
  } else if (a.open_names > 1) {
    add(line, ": ");
    console::report_add_number(line, a.open_names);
    add(line, " names (hard links)");
  } else if (a.refusal >= runtime::refusal_not_a_file && a.refusal != runtime::refusal_held) {
    add(line, ": ");
    add(line, refusal_words(a.refusal));
  } else if (a.waited && a.open_code == runtime::io_access_denied) {
    add(line, ": ");
    add(line, runtime::host_hold_words);
    add(line, " by another program");
  } else {
    return false;
  }
  return true;
}

// The stop that tells where a walk went wrong: in a search upwards the furthest one (the best
// partial match), else the first.
const runtime::NameError* stop_of(const runtime::NameResolution& r) {
  if (r.error_count == 0) return nullptr;
  bool search = (r.rule == runtime::rule_drive || r.rule == runtime::rule_rooted) && r.searched;
  if (!search) return &r.errors[0];
  // A search that ended with another code than its best match's (a directory on the way that
  // cannot be listed, 5) stopped where that code was met.
  if (r.furthest.code == r.code) return &r.furthest;
  int kept = r.error_count < runtime::name_errors_kept ? r.error_count : runtime::name_errors_kept;
  for (int i = 0; i < kept; ++i)
    if (r.errors[i].code == r.code) return &r.errors[i];
  return &r.furthest;
}

void add_stop(console::ReportLine& line, const runtime::NameResolution& r, const runtime::NameError& e) {
  switch (e.fault) {
    case runtime::fault_missing:
      add(line, "no ");
      add_part(line, r, e);
      add(line, " (any case) in ");
      report_add_path(line, e.in);
      return;
    case runtime::fault_not_directory:
      add_part(line, r, e);
      add(line, " in ");
      report_add_path(line, e.in);
      add(line, " is no directory");
      return;
    case runtime::fault_unlisted:
      report_add_path(line, e.in);
      add(line, " cannot be listed to find ");
      add_part(line, r, e);
      add(line, " in any case");
      return;
    case runtime::fault_loop:
      add(line, "a loop of links at ");
      add_part(line, r, e);
      add(line, " in ");
      report_add_path(line, e.in);
      return;
    case runtime::fault_refused_link:
      add(line, "another user's link at ");
      add_part(line, r, e);
      add(line, " in ");
      report_add_path(line, e.in);
      return;
    case runtime::fault_look:
      add_part(line, r, e);
      add(line, " in ");
      report_add_path(line, e.in);
      add(line, " cannot be looked at");
      return;
    case runtime::fault_too_long:
      add(line, "too long a path");
      return;
  }
}

}  // namespace

void explain_refusal(runtime::OpenAccount& a) {
  if (a.found.code != 0 || !refusal_explained(a.open_code) || a.refusal != runtime::refusal_untold) return;
  if (runtime::refused_link(a) != nullptr || a.open_loop || a.open_names > 1) return;
  runtime::AccessFacts f{};
  bool looked = runtime::access_facts(a.found.path, f);
  a.refusal = refusal_cause(looked, f, a.waited);
}

void describe(console::ReportLine& line, const runtime::OpenAccount& a) {
  const runtime::NameResolution& r = a.found;
  if (a.unnamed) {
    add(line, "the data path and its name pass 255 characters or hold a NUL");
    return;
  }
  if (r.code == 0) {
    report_add_path(line, r.path);
    add_open_refusal(line, a);
    return;
  }
  const runtime::NameError* e = stop_of(r);
  // The file itself missing from the directory that was found: the directory is as it should be.
  // A stop at the whole name asked needs no name before it either.
  bool whole = e != nullptr && e->at == 0 && e->length > 0 && e->length == std::strlen(r.asked);
  if (e != nullptr && e->length > 0 &&
      (whole || (e->fault == runtime::fault_missing && r.code == runtime::io_file_not_found))) {
    add_stop(line, r, *e);
    return;
  }
  add(line, "`");
  console::report_add_cp437(line, reinterpret_cast<const uint8_t*>(r.asked), std::strlen(r.asked));
  add(line, "`: ");
  bool by_drive = r.rule == runtime::rule_drive || r.rule == runtime::rule_rooted;
  // Where a search upwards found no directory holding even the path's first part, its best partial
  // match says nothing: the path is nowhere at or above here.
  size_t first_part = r.rule == runtime::rule_drive ? 3 : 1;
  bool nowhere = by_drive && r.searched && r.code == runtime::io_path_not_found &&
                 (e == nullptr || (e->fault == runtime::fault_missing && e->at <= first_part));
  if (nowhere) {
    add(line, "nowhere at or above ");
    report_add_path(line, current_directory());
    add(line, " holds its directories");
  } else if (e != nullptr && e->fault == runtime::fault_missing && e->length == 0) {
    add(line, "it names no file, ending in a separator");
  } else if (e != nullptr) {
    add_stop(line, r, *e);
  } else if (r.rule == runtime::rule_unc) {
    add(line, "no share of that name");
  } else {
    add(line, "does not resolve from ");
    report_add_path(line, current_directory());
  }
}

}  // namespace errors
