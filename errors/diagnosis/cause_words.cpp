/*
 * Keeps the phrases as bare fragments, without capital, colon or full stop, because callers put
 * their own punctuation around them.
 */
#include "errors/diagnosis/cause_words.h"

namespace errors {

const char refused_link_words[] = "another user's link, refused";

const char* refusal_words(runtime::RefusalCause cause) {
  switch (cause) {
    case runtime::refusal_not_looked: return "it cannot be looked at";
    case runtime::refusal_not_a_file: return "no ordinary file";
    case runtime::refusal_read_only_fs: return "a read-only file system";
    case runtime::refusal_no_write_bit: return "no write bit at all";
    case runtime::refusal_read_only_attribute: return "the read-only attribute";
    case runtime::refusal_no_permission: return "no write permission for this user";
    case runtime::refusal_held: return "another program holds it";
    case runtime::refusal_beyond_mode: return "a refusal beyond its mode";
    // With no default label, a compiler can warn of a cause added without words; an untold cause
    // gives an empty string, not null.
    case runtime::refusal_untold: break;
  }
  return "";
}

}  // namespace errors
