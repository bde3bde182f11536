// Compiled once per key: the launcher gets the operator's key, a test program
// may get its own (kv_use_update_key in cmake/UpdateKey.cmake).

#include "update/UpdateKey.h"

#ifndef KORVANE_UPDATE_HTTPS_ONLY
#define KORVANE_UPDATE_HTTPS_ONLY 0
#endif

namespace kv::update {

UpdateTrust BuiltInUpdateTrust() {
  return {KORVANE_UPDATE_PUBLIC_KEY_TEXT, KORVANE_UPDATE_HTTPS_ONLY != 0};
}

}  // namespace kv::update
