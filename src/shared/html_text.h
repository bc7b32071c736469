// Text placed in the tools' HTML pages: escaped so that no label, name or
// path can add markup. Header only.
#pragma once

#include <string>
#include <string_view>

namespace tagsnp {

// `text` with & < > " and ' written as entities.
inline std::string escapedHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) switch (c) {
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
  return out;
}

}  // namespace tagsnp
