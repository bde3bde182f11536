# kv_check_update_key(<key line>)
# Stops the configuration when a non-empty key is not a minisign public key
# line (base64 of "Ed", an 8-byte key id and a 32-byte Ed25519 key).
function(kv_check_update_key key)
  if(key STREQUAL "")
    return()
  endif()
  if(NOT key MATCHES "^RW[A-Za-z0-9+/]+$")
    message(FATAL_ERROR "KORVANE_UPDATE_PUBLIC_KEY is not a minisign public key line: ${key}")
  endif()
  string(LENGTH "${key}" length)
  if(NOT length EQUAL 56)
    message(FATAL_ERROR "KORVANE_UPDATE_PUBLIC_KEY has ${length} characters, a minisign key 56")
  endif()
endfunction()

# kv_use_update_key(<executable target> <key line>)
# Builds `target` with its own update key in place of KORVANE_UPDATE_PUBLIC_KEY:
# the key's object file is linked directly, so the archive's copy is never used.
function(kv_use_update_key target key)
  kv_check_update_key("${key}")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_update_key.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT
"// Generated for ${target}; do not edit.
#define KORVANE_UPDATE_PUBLIC_KEY_TEXT \"${key}\"
#define KORVANE_UPDATE_HTTPS_ONLY 0
#include \"update/key/UpdateKey.cpp\"
")
  target_sources(${target} PRIVATE ${source})
endfunction()
