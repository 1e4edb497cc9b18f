#include "dropfile/drop_fields.h"

#include <cctype>

#include "text/nearest_cp437.h"

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string UpperAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool LeadingNumber(const std::string& text, long& value) {
  std::string t = TrimBlanks(text);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  long v = 0;
  for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) {
    v = v * 10 + (t[i] - '0');
    if (v > 100000000L) v = 100000000L;  // far past any field; keeps junk from overflowing
  }
  value = negative ? -v : v;
  return true;
}

bool WholeNumber(const std::string& text) {
  std::string t = TrimBlanks(text);
  if (!t.empty() && t[0] == '-') t.erase(0, 1);
  if (t.empty()) return false;
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool LineAt(const std::vector<std::string>& lines, size_t number, std::string& out) {
  if (number == 0 || number > lines.size()) return false;
  out = lines[number - 1];
  return true;
}

std::string TextAt(const std::vector<std::string>& lines, size_t number) {
  std::string text;
  LineAt(lines, number, text);
  return TrimBlanks(text);
}

bool NumberAt(const std::vector<std::string>& lines, size_t number, const char* what, long& value,
              std::string& error) {
  std::string text;
  if (!LineAt(lines, number, text)) {
    error = "line " + std::to_string(number) + " (" + what + ") is missing";
    return false;
  }
  if (!LeadingNumber(text, value)) {
    error = "line " + std::to_string(number) + " (" + what + ") is not a number: \"" +
            TrimBlanks(text).substr(0, 40) + "\"";
    return false;
  }
  return true;
}

bool ComPortText(const std::string& text, long& port) {
  std::string t = UpperAscii(TrimBlanks(text));
  if (t.rfind("COM", 0) == 0) t.erase(0, 3);
  if (!t.empty() && t.back() == ':') t.pop_back();
  return WholeNumber(t) && LeadingNumber(t, port) && port >= 0 && port <= 4;
}

bool ComPortAt(const std::vector<std::string>& lines, size_t number, long& port,
               std::string& error) {
  std::string text;
  if (!LineAt(lines, number, text)) {
    error = "line " + std::to_string(number) + " (COM port) is missing";
    return false;
  }
  if (!ComPortText(text, port)) {
    error = "line " + std::to_string(number) + " (COM port) is not COM0 to COM4: \"" +
            TrimBlanks(text).substr(0, 40) + "\"";
    return false;
  }
  return true;
}

std::string NameForDoor(const std::string& name) {
  Cp437Conversion converted = NearestCp437(name);
  return converted.Malformed == 0 ? converted.Bytes : name;
}

void SetNames(CallerInfo& info, const std::string& realName, const std::string& alias) {
  info.RealName = NameForDoor(TrimBlanks(realName));
  info.Alias = NameForDoor(TrimBlanks(alias));
  ChooseName(info, NameChoice::Alias);
}

void SetLineAndLimits(CallerInfo& info, bool remote, long port, long baud, long level,
                      long minutes) {
  info.Remote = remote;
  info.ComPort = remote ? static_cast<int>(port) : 0;
  info.Baud = baud;
  info.SecurityLevel = static_cast<int>(level);
  info.MinutesLeft = static_cast<int>(minutes);
}
