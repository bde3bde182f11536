#pragma once
// What a page view is told to load for an address it was given.

#include <string>

namespace kv::browser {

// No address means an empty page, as a freshly made browser shows.
inline std::string PageToLoad(const std::string& url) {
  return url.empty() ? std::string("about:blank") : url;
}

}  // namespace kv::browser
