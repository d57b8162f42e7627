// Test support: a small reader of the XML the companion writes (elements,
// attributes in double quotes, text, the five entities and numeric
// character references), enough to take its maps apart again. Not a
// general XML parser; xmllint judges well-formedness.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quelmaro::testing {

// A node of the parsed tree. It owns its children, so the raw pointers handed out by collect and
// child last only as long as the root. Attribute values and text are stored with their entities
// already resolved.
struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<std::unique_ptr<XmlElement>> children;
  std::string text;  // all character data directly inside, concatenated

  // An absent attribute and an empty one both give an empty string; look in attributes where the
  // difference matters.
  std::string attr(const std::string& key) const {
    auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
  }
  // Throws when the attribute is absent or does not begin with a number, so a test fails instead
  // of going on with 0. Text after the number, such as a unit, is ignored.
  double number(const std::string& key) const { return std::stod(attr(key)); }
  // Compares whole words of the space-separated list, so "legend" does not match "legend-mark".
  // For the last word end is npos, and substr then takes all that is left.
  bool hasClass(std::string_view cls) const {
    std::string_view all =
        attributes.count("class") ? std::string_view(attributes.at("class")) : "";
    while (!all.empty()) {
      std::size_t end = all.find(' ');
      if (all.substr(0, end) == cls) return true;
      if (end == std::string_view::npos) break;
      all.remove_prefix(end + 1);
    }
    return false;
  }
  // Every element below this one, depth first, in document order.
  void collect(std::vector<const XmlElement*>& out) const {
    for (const auto& c : children) {
      out.push_back(c.get());
      c->collect(out);
    }
  }
  // Looks at direct children only and returns the first match, or null when there is none.
  const XmlElement* child(std::string_view name) const {
    for (const auto& c : children)
      if (c->name == name) return c.get();
    return nullptr;
  }
};

// A recursive-descent reader around one cursor: each parsing step starts at i_ and leaves it just
// past what it has read. Errors are thrown as std::runtime_error with the byte reached. The text
// is viewed and not copied, so it must outlive the reader.
class XmlReader {
 public:
  explicit XmlReader(std::string_view doc) : s_(doc) {}

  std::unique_ptr<XmlElement> document() {
    skipMisc();
    auto root = element();
    skipMisc();
    if (i_ != s_.size()) fail("text after the root element");
    return root;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("xml at byte " + std::to_string(i_) + ": " + what);
  }
  // Near the end of the text substr yields fewer characters than p has, so the comparison is false
  // and nothing is read past the end.
  bool startsWith(std::string_view p) const { return s_.substr(i_, p.size()) == p; }
  void skipSpace() {
    while (i_ < s_.size() && std::string_view(" \t\r\n").find(s_[i_]) != std::string_view::npos)
      ++i_;
  }
  void skipPast(std::string_view end) {
    std::size_t e = s_.find(end, i_);
    if (e == std::string_view::npos) fail("missing " + std::string(end));
    i_ = e + end.size();
  }
  // Skips any mix of space, declarations, comments and a doctype, before or after the root
  // element.
  void skipMisc() {
    for (;;) {
      skipSpace();
      if (startsWith("<?"))
        skipPast("?>");
      else if (startsWith("<!--"))
        skipPast("-->");
      else if (startsWith("<!DOCTYPE"))
        skipPast(">");
      else
        return;
    }
  }
  // Ends at a space, '/', '>' or '='; other characters are taken as they come.
  std::string name() {
    std::size_t b = i_;
    while (i_ < s_.size() && std::string_view(" \t\r\n/>=").find(s_[i_]) == std::string_view::npos)
      ++i_;
    if (b == i_) fail("missing name");
    return std::string(s_.substr(b, i_ - b));
  }
  // Writes the code point in one to four bytes. For 0xE9 the top bits give 0xC0 | 3 = 0xC3 and the
  // low six give 0x80 | 0x29 = 0xA9.
  static void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // Resolves entities in a single pass, so "&amp;lt;" becomes "&lt;" and not '<'. The check for
  // '<' matters for attribute values, as element text is already cut before the next '<'.
  std::string unescape(std::string_view t) {
    std::string out;
    for (std::size_t k = 0; k < t.size(); ++k) {
      if (t[k] != '&') {
        if (t[k] == '<') fail("'<' in text");
        out += t[k];
        continue;
      }
      std::size_t semi = t.find(';', k);
      if (semi == std::string_view::npos) fail("unterminated entity");
      // The part between '&' and ';'. For "&#39;" it is "#39", read as decimal 39; for "&#x27;"
      // the digits after the x are read as hexadecimal, giving the same apostrophe.
      std::string_view e = t.substr(k + 1, semi - k - 1);
      if (e == "amp")
        out += '&';
      else if (e == "lt")
        out += '<';
      else if (e == "gt")
        out += '>';
      else if (e == "quot")
        out += '"';
      else if (e == "apos")
        out += '\'';
      else if (e.size() > 1 && e[0] == '#')
        appendUtf8(out, static_cast<std::uint32_t>(
                            e[1] == 'x' ? std::stoul(std::string(e.substr(2)), nullptr, 16)
                                        : std::stoul(std::string(e.substr(1)))));
      else
        fail("unknown entity &" + std::string(e) + ";");
      // Leaves k on the semicolon; the loop's own step then moves past it.
      k = semi;
    }
    return out;
  }
  // Reads the attributes up to "/>" or '>', then the content up to the matching end tag. A nested
  // element is read by a recursive call, which returns with the cursor after that element's end.
  std::unique_ptr<XmlElement> element() {
    if (!startsWith("<")) fail("expected an element");
    ++i_;
    auto el = std::make_unique<XmlElement>();
    el->name = name();
    for (;;) {
      skipSpace();
      if (startsWith("/>")) {
        i_ += 2;
        return el;
      }
      if (startsWith(">")) {
        ++i_;
        break;
      }
      std::string key = name();
      skipSpace();
      if (!startsWith("=\"")) fail("attribute " + key + " without a quoted value");
      i_ += 2;
      std::size_t e = s_.find('"', i_);
      if (e == std::string_view::npos) fail("unterminated attribute");
      // emplace keeps the first value and reports false for a repeated key, which is how a doubled
      // attribute is noticed.
      if (!el->attributes.emplace(key, unescape(s_.substr(i_, e - i_))).second)
        fail("attribute " + key + " twice");
      i_ = e + 1;
    }
    for (;;) {
      if (i_ >= s_.size()) fail("unterminated element " + el->name);
      // End tags and comments are tested before the plain '<', because they begin with it too and
      // would be taken for child elements.
      if (startsWith("</")) {
        i_ += 2;
        if (name() != el->name) fail("mismatched end of " + el->name);
        skipSpace();
        if (!startsWith(">")) fail("bad end tag");
        ++i_;
        return el;
      }
      if (startsWith("<!--")) {
        skipPast("-->");
      } else if (startsWith("<")) {
        el->children.push_back(element());
      } else {
        std::size_t e = s_.find('<', i_);
        if (e == std::string_view::npos) e = s_.size();
        el->text += unescape(s_.substr(i_, e - i_));
        i_ = e;
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// The tree holds its own strings, so it stays valid after the reader, and even doc, are gone.
inline std::unique_ptr<XmlElement> readXml(std::string_view doc) {
  return XmlReader(doc).document();
}

}  // namespace quelmaro::testing
