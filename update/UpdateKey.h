#pragma once
// What a downloaded update must satisfy, as the launcher was built:
// KORVANE_UPDATE_PUBLIC_KEY and KORVANE_UPDATE_HTTPS_ONLY (docs/update.md).

#include <string>

namespace kv::update {

struct UpdateTrust {
  // The base64 line of a `minisign -G` .pub file; empty: the signature of an
  // update is not checked.
  std::string publicKey;
  // Whether the update (and every redirection on its way) must use https.
  bool httpsOnly = false;
};

UpdateTrust BuiltInUpdateTrust();

}  // namespace kv::update
