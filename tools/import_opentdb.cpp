// Open Trivia DB's JSON: the response object or its results list, in the
// three encodings it serves.
#include <libxml/HTMLparser.h>
#include <unicode/unistr.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "platform/script/text_lines.h"
#include "tools/html_text.h"
#include "tools/question_import.h"

namespace {

using nlohmann::json;

enum class TextEncoding { Html, Url3986, Base64 };

void AppendCodePoint(uint32_t cp, std::string& out) {
  icu::UnicodeString(UChar32(cp)).toUTF8String(out);
}

// &name;, &#DDD; and &#xHH; as the characters they stand for; anything
// else, an unknown name included, as it is.
std::string DecodeHtml(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t end = text[i] == '&' ? text.find(';', i) : std::string::npos;
    if (end == std::string::npos || end - i > 33) {
      out += text[i++];
      continue;
    }
    const std::string name = text.substr(i + 1, end - i - 1);
    uint32_t cp = 0;
    bool known = false;
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits = name.substr(hex ? 2 : 1);
      known = !digits.empty() && digits.size() <= 8 &&
              digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") ==
                  std::string::npos;
      if (known) cp = uint32_t(std::stoul(digits, nullptr, hex ? 16 : 10));
      if (known && (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) cp = 0xFFFD;
    } else if (const htmlEntityDesc* entity =
                   htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()))) {
      known = true;
      cp = entity->value;
    }
    if (!known) {
      out += text[i++];
      continue;
    }
    AppendCodePoint(cp, out);
    i = end + 1;
  }
  return out;
}

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Whether a text is in RFC 3986's percent form: unreserved characters and
// %HH only (so no blank, which every sentence has otherwise).
bool IsPercentEncoded(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsUnreserved(text[i])) continue;
    if (text[i] != '%' || i + 2 >= text.size() || HexDigitValue(text[i + 1]) < 0 ||
        HexDigitValue(text[i + 2]) < 0)
      return false;
    i += 2;
  }
  return true;
}

std::string DecodePercent(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
        HexDigitValue(text[i + 2]) >= 0) {
      out += char(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool DecodeBase64(const std::string& text, std::string& out) {
  out.clear();
  uint32_t bits = 0;
  int count = 0;
  size_t end = text.size();
  while (end > 0 && text[end - 1] == '=') --end;
  if (text.size() - end > 2) return false;
  for (size_t i = 0; i < end; ++i) {
    const int value = Base64Value(text[i]);
    if (value < 0) return false;
    bits = (bits << 6) | uint32_t(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += char((bits >> count) & 0xFF);
    }
  }
  return count < 6;
}

// The strings of an entry that the encoding applies to.
void EntryStrings(const json& entry, std::vector<const std::string*>& strings) {
  if (!entry.is_object()) return;
  for (const auto& [key, value] : entry.items()) {
    if (value.is_string()) strings.push_back(value.get_ptr<const std::string*>());
    if (value.is_array()) {
      for (const json& item : value) {
        if (item.is_string()) strings.push_back(item.get_ptr<const std::string*>());
      }
    }
  }
}

// What the list's entries show of the encoding it was served in, gathered
// one entry at a time: base64 when a type reads as base64 of "multiple" or
// "boolean"; url3986 when every text is in percent form; else the default,
// HTML entities.
struct EncodingEvidence {
  bool Base64Type = false;
  bool AnyText = false;
  bool AllPercent = true;

  void See(const json& entry) {
    if (!entry.is_object() || Base64Type) return;
    const auto type = entry.find("type");
    if (type != entry.end() && type->is_string() &&
        (*type == "bXVsdGlwbGU=" || *type == "Ym9vbGVhbg==")) {
      Base64Type = true;
      return;
    }
    std::vector<const std::string*> strings;
    EntryStrings(entry, strings);
    for (const std::string* text : strings) {
      AnyText = true;
      if (AllPercent && !IsPercentEncoded(*text)) AllPercent = false;
    }
  }
  TextEncoding Encoding() const {
    if (Base64Type) return TextEncoding::Base64;
    return AnyText && AllPercent ? TextEncoding::Url3986 : TextEncoding::Html;
  }
};

bool Decode(TextEncoding encoding, const std::string& text, std::string& out) {
  switch (encoding) {
    case TextEncoding::Html:
      out = DecodeHtml(text);
      return true;
    case TextEncoding::Url3986:
      out = DecodePercent(text);
      return true;
    case TextEncoding::Base64:
      return DecodeBase64(text, out);
  }
  return false;
}

// A string field of an entry, decoded; false with the fault when it is
// missing, not a string or not in the list's encoding.
bool Field(const json& entry, const char* key, TextEncoding encoding, std::string& out,
           std::string& fault) {
  const auto value = entry.find(key);
  if (value == entry.end() || !value->is_string()) {
    fault = std::string("no ") + key + " text";
    return false;
  }
  if (!Decode(encoding, value->get_ref<const std::string&>(), out)) {
    fault = std::string(key) + " is not base64 as the rest of the list";
    return false;
  }
  return true;
}

ForeignQuestion ReadEntry(const json& entry, TextEncoding encoding) {
  ForeignQuestion q;
  if (!entry.is_object()) {
    q.Fault = "not an object";
    return q;
  }
  std::string type = "multiple";
  if (entry.contains("type") && !Field(entry, "type", encoding, type, q.Fault)) return q;
  if (type == "boolean") {
    q.Skip = "true/false";
    return q;
  }
  if (type != "multiple") {
    q.Fault = "of type \"" + type + "\", not multiple choice";
    return q;
  }
  if (!Field(entry, "question", encoding, q.Question, q.Fault) ||
      !Field(entry, "correct_answer", encoding, q.Correct, q.Fault))
    return q;
  q.Question = WithoutHtmlTags(q.Question);
  q.Correct = WithoutHtmlTags(q.Correct);
  // The category is the question's subject; without one, or unreadable,
  // the question has none.
  std::string difficulty, unread;
  if (entry.contains("category") && !Field(entry, "category", encoding, q.Subject, unread))
    q.Subject.clear();
  q.Hard = entry.contains("difficulty") &&
           Field(entry, "difficulty", encoding, difficulty, unread) && difficulty == "hard";
  const auto wrong = entry.find("incorrect_answers");
  if (wrong == entry.end() || !wrong->is_array()) {
    q.Fault = "no incorrect_answers list";
    return q;
  }
  for (const json& item : *wrong) {
    std::string text;
    if (!item.is_string() || !Decode(encoding, item.get_ref<const std::string&>(), text)) {
      q.Fault = "an incorrect answer is no text in the list's encoding";
      return q;
    }
    q.Wrong.push_back(WithoutHtmlTags(text));
  }
  return q;
}

// Where and why a text is not JSON, from the parser's own message.
struct ErrorFinder : nlohmann::json_sax<json> {
  std::string Message;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    Message = ex.what();
    const size_t close = Message.find("] ");
    if (Message[0] == '[' && close != std::string::npos) Message.erase(0, close + 2);
    return false;
  }
};

}  // namespace

namespace {

// The document with each entry of its results list handed to seeEntry as
// it is parsed and then dropped, so that a large list is never held whole.
// The entries are the elements of a top-level list, or of the "results"
// list of a top-level object; the rest of the document is kept.
json ParseDroppingEntries(const std::string& text, const std::function<void(json&)>& seeEntry) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  const bool listed = first != std::string::npos && text[first] == '[';
  std::string topKey;
  bool inResults = false;
  using Event = json::parse_event_t;
  const json::parser_callback_t callback = [&](int depth, Event event, json& parsed) {
    // An entry ends with its value, or with the end of the object or list
    // it is, at the entries' depth.
    const bool ended =
        event == Event::value || event == Event::object_end || event == Event::array_end;
    if (ended && ((listed && depth == 1) || (inResults && depth == 2))) {
      seeEntry(parsed);
      return false;
    }
    if (listed || depth != 1) return true;
    if (event == Event::key) topKey = parsed.get<std::string>();
    if (event == Event::array_start) inResults = topKey == "results";
    if (event == Event::array_end) inResults = false;
    return true;
  };
  return json::parse(text, callback, false);
}

}  // namespace

bool ReadOpenTriviaJson(const std::string& text, const QuestionSink& take, std::string& error) {
  // First the whole text is parsed, for its faults and the list's
  // encoding; only then are the questions read and handed on.
  EncodingEvidence evidence;
  size_t entries = 0;
  const json doc = ParseDroppingEntries(text, [&](json& entry) {
    evidence.See(entry);
    ++entries;
  });
  if (doc.is_discarded()) {
    ErrorFinder finder;
    json::sax_parse(text, &finder);
    error = "not JSON: " + finder.Message;
    return false;
  }
  bool hasResults = doc.is_array();
  if (doc.is_object()) {
    const auto list = doc.find("results");
    hasResults = list != doc.end() && list->is_array();
    const auto code = doc.find("response_code");
    if (code != doc.end() && code->is_number() && *code != 0 && entries == 0) {
      error = "the response's response_code is " + code->dump() + ": it holds no questions";
      return false;
    }
  }
  if (!hasResults) {
    error = "neither an Open Trivia DB response nor its results list";
    return false;
  }
  const TextEncoding encoding = evidence.Encoding();
  size_t i = 0;
  ParseDroppingEntries(text, [&](json& entry) {
    ForeignQuestion q = ReadEntry(entry, encoding);
    q.Position = "results[" + std::to_string(i++) + "]";
    take(std::move(q));
  });
  return true;
}

bool ReadOpenTriviaJson(const std::string& text, std::vector<ForeignQuestion>& questions,
                        std::string& error) {
  questions.clear();
  return ReadOpenTriviaJson(
      text, [&questions](ForeignQuestion&& q) { questions.push_back(std::move(q)); }, error);
}
