// Feeds arbitrary text to the hotkey parser, as found in the settings file.
// Besides crashes it stops when the key code is not 0 and not one of the
// table's codes, when it is not the code of the text after the last '+', when a
// flag other than Alt, Ctrl and Shift is set, or when a flag is set whose word
// does not stand in the text as a modifier ("Alt+", "Ctrl+", "Shift+").

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "hotkey/HotKey.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using kv::fuzz::Check;

// The word stands as a whole token before a '+'.
bool HasModifierWord(std::string_view text, std::string_view word) {
  const std::string token = std::string(word) + '+';
  for (std::size_t at = text.find(token); at != std::string_view::npos;
       at = text.find(token, at + 1)) {
    if (at == 0 || text[at - 1] == '+') {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kv::hotkey::CHotKeyTable table;
  static const std::set<std::uint32_t> codes = [] {
    std::set<std::uint32_t> all;
    for (const auto& entry : table.Entries()) {
      all.insert(entry.second);
    }
    return all;
  }();

  const std::string text(reinterpret_cast<const char*>(data), size);
  std::uint32_t modifiers = 0xFFFFFFFF;
  std::uint32_t key = 0xFFFFFFFF;
  kv::hotkey::ParseHotKey(table, text, modifiers, key);

  Check(key == 0 || codes.count(key) == 1);
  const std::size_t lastPlus = text.rfind('+');
  const std::string keyName = lastPlus == std::string::npos ? text : text.substr(lastPlus + 1);
  const auto entry = table.Entries().find(keyName);
  Check(key == (entry == table.Entries().end() ? 0 : entry->second));

  using kv::hotkey::MOD_ALT;
  using kv::hotkey::MOD_CONTROL;
  using kv::hotkey::MOD_SHIFT;
  Check((modifiers & ~(MOD_ALT | MOD_CONTROL | MOD_SHIFT)) == 0);
  Check(((modifiers & MOD_ALT) != 0) == HasModifierWord(text, "Alt"));
  Check(((modifiers & MOD_CONTROL) != 0) == HasModifierWord(text, "Ctrl"));
  Check(((modifiers & MOD_SHIFT) != 0) == HasModifierWord(text, "Shift"));
  return 0;
}
