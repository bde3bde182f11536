/*
 * Maps each signature verdict to a short English phrase that callers write into the run log after
 * a refusal line.
 */
#include "update/SignatureCheck.h"

namespace kv::update {

std::string_view VerdictText(SignatureVerdict verdict) {
  switch (verdict) {
    case SignatureVerdict::kValid:
      return "valid";
    case SignatureVerdict::kOtherKey:
      return "made with another key";
    case SignatureVerdict::kFileMismatch:
      return "does not match the file";
    case SignatureVerdict::kCommentMismatch:
      return "does not match its trusted comment";
    case SignatureVerdict::kUnreadable:
      return "cannot be checked: the file cannot be read";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "unknown";
}

}  // namespace kv::update
