/*
 * Builds a self-contained HTML error page. The panel image is embedded as a base64 data URL and
 * used as a CSS border image, and every text from the string table passes through EscapeHtml. The
 * reason is chosen from the PageTrouble. When a retry is planned, a placeholder marks where a
 * counting span goes, and a small script counts that span down once a second.
 */
#include "browser/ErrorPage.h"

#include <cstdint>
#include <span>

#include "platform/WebView.h"
#include "res/Resources.h"
#include "res/StringIds.h"

namespace kv::browser {

namespace {

// The message box's face (a framed panel with a title band), stretched around
// the message with its frame kept.
constexpr int kPanelPng = 304;

// Escapes the five characters that are special in HTML text and quoted attributes, so string-table
// texts and addresses cannot open tags; for example, a<b becomes a&lt;b. Other bytes, UTF-8
// included, are copied as they are.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Standard base64 with padding: each 3 bytes become 4 characters, and a trailing 1 or 2 bytes end
// in "==" or "=". Example: bytes 0x4d 0x61 give v=0x4d6100, whose 6-bit groups 19, 22 and 4 make
// "TWE=".
std::string Base64(std::span<const std::uint8_t> bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const std::uint32_t v = (bytes[i] << 16) | (two ? bytes[i + 1] << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += two ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The string table's texts carry one printf-style field.
std::string Fill(int id, std::string_view field, const std::string& value) {
  // Only the first occurrence of the field is replaced; a text without it comes back unchanged.
  std::string text = res::LoadString(id);
  const std::size_t at = text.find(field);
  if (at != std::string::npos) {
    text.replace(at, field.size(), value);
  }
  return text;
}

std::string ReasonText(const ErrorPageContent& content) {
  switch (content.trouble) {
    case PageTrouble::kNoConnection:
      return res::LoadString(res::IDS_PAGE_ERROR_NO_CONNECTION);
    case PageTrouble::kRefused:
      return res::LoadString(res::IDS_PAGE_ERROR_REFUSED);
    case PageTrouble::kNameNotResolved:
      return res::LoadString(res::IDS_PAGE_ERROR_NAME);
    case PageTrouble::kTls:
      return res::LoadString(res::IDS_PAGE_ERROR_TLS);
    // The HTTP text gets the status number in place of its %d, for example 404.
    case PageTrouble::kHttpStatus:
      return Fill(res::IDS_PAGE_ERROR_HTTP, "%d", std::to_string(content.httpStatus));
    case PageTrouble::kProcessCrashed:
      return res::LoadString(res::IDS_PAGE_ERROR_CRASHED);
    case PageTrouble::kProcessMemoryLimit:
      return res::LoadString(res::IDS_PAGE_ERROR_MEMORY);
    case PageTrouble::kProcessTerminated:
      return res::LoadString(res::IDS_PAGE_ERROR_TERMINATED);
  }
  // Reached only for a value outside the enumerators; the reason line is then empty.
  return {};
}

// The #title's negative top margin pulls the title up into the panel's 32-pixel top border band,
// where the image draws its title strip.
constexpr char kStyle[] = R"CSS(
html, body { margin: 0; height: 100%; overflow: hidden; }
body { background: #15110d; color: #f3e6cc; font-family: arial, sans-serif;
  display: flex; align-items: center; justify-content: center; -webkit-user-select: none; }
#panel { box-sizing: border-box; width: 420px; max-width: 92%; padding: 6px 24px 22px;
  text-align: center; background: #1b1611; border-style: solid;
  border-width: 32px 10px 10px 10px; border-image: var(--face) 32 10 10 10 fill stretch; }
#title { margin: -28px 0 26px; font-size: 15px; font-weight: bold; color: #ffffff;
  line-height: 24px; }
#reason { font-size: 14px; line-height: 22px; color: #ffecf7; margin: 0 0 8px; }
#host { font-size: 12px; color: #c9a866; margin: 0 0 6px; word-break: break-all; }
#wait { font-size: 12px; color: #9d8a6a; margin: 0 0 16px; min-height: 16px; }
#retry { display: inline-block; width: 82px; height: 34px; line-height: 34px;
  border-radius: 5px; border: 1px solid #5a3d14; text-decoration: none;
  font-size: 14px; font-weight: bold; color: #3b2306;
  background: linear-gradient(#f6dc9a, #d9a94f 55%, #b98431); }
#retry:hover { background: linear-gradient(#fbe6b2, #e6b85e 55%, #c9923a); }
#retry:active { background: linear-gradient(#c9923a, #e0b060); }
)CSS";

}  // namespace

std::string HostOfUrl(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) {
    return {};
  }
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  const std::size_t user = rest.rfind('@');
  if (user != std::string_view::npos) {
    rest = rest.substr(user + 1);
  }
  return std::string(rest);
}

std::string BuildErrorPage(const ErrorPageContent& content) {
  // The image reaches the stylesheet through the --face custom property, which #panel's
  // border-image slices 32 10 10 10 to match its border widths.
  const std::string face =
      "url(data:image/png;base64," + Base64(res::Find(res::Type::kPNG, kPanelPng)) + ")";
  const std::string title = EscapeHtml(res::LoadString(res::IDS_PAGE_ERROR_TITLE));
  std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
  html += title;
  html += "</title><style>:root { --face: " + face + "; }";
  html += kStyle;
  html += "</style></head><body><div id=\"panel\"><div id=\"title\">";
  html += title;
  html += "</div><p id=\"reason\">" + EscapeHtml(ReasonText(content)) + "</p>";
  const std::string host = HostOfUrl(content.url);
  // An address with no host shows whole in the host line.
  html += "<p id=\"host\">" +
          EscapeHtml(Fill(res::IDS_PAGE_ERROR_HOST, "%s", host.empty() ? content.url : host)) +
          "</p><p id=\"wait\">";
  if (content.retryInSeconds > 0) {
    // The number counts down by itself; the launcher retries when it ends.
    const std::string number =
        "<span id=\"seconds\">" + std::to_string(content.retryInSeconds) + "</span>";
    // The countdown span is markup and must not be escaped, so the text is filled with a \x01
    // byte, escaped (the byte passes unchanged), and only then the byte is swapped for the span.
    std::string wait = EscapeHtml(Fill(res::IDS_PAGE_ERROR_AUTO_RETRY, "%d", "\x01"));
    const std::size_t mark = wait.find('\x01');
    if (mark != std::string::npos) {
      wait.replace(mark, 1, number);
    }
    html += wait;
  }
  html += "</p><a id=\"retry\" href=\"";
  html += platform::kErrorPageRetryAddress;
  html += "\">" + EscapeHtml(res::LoadString(res::IDS_PAGE_ERROR_RETRY)) + "</a></div>";
  if (content.retryInSeconds > 0) {
    // The script only lowers the shown number each second down to 1 and then stops.
    html +=
        "<script>(function () { var left = " + std::to_string(content.retryInSeconds) +
        "; var shown = document.getElementById('seconds');"
        " var timer = setInterval(function () { if (left > 1) { left--; shown.textContent = left; }"
        " else { clearInterval(timer); } }, 1000); })();</script>";
  }
  html += "</body></html>";
  return html;
}

}  // namespace kv::browser
