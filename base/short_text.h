#pragma once
// ShortText<N>: a Pascal-style text of at most N bytes (code page 437, never
// converted). Assigning or joining into it keeps the first N bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <int N>
struct ShortText {
  static_assert(N >= 1 && N <= 255);
  uint8_t Length = 0;
  // Only the first Length bytes are the text: nothing reads past them, so
  // the rest is left as it falls and a copy moves only the text.
  uint8_t Chars[N];

  ShortText() = default;
  ShortText(const char* text) { Assign(std::string_view(text)); }
  ShortText(std::string_view text) { Assign(text); }
  ShortText(const ShortText& other) : Length(other.Length) {
    std::memcpy(Chars, other.Chars, Length);
  }
  template <int M>
  ShortText(const ShortText<M>& other) {
    Assign(other.View());
  }
  ShortText& operator=(const ShortText& other) {
    if (this != &other) {
      Length = other.Length;
      std::memcpy(Chars, other.Chars, Length);
    }
    return *this;
  }

  void Assign(std::string_view text) {
    Length = static_cast<uint8_t>(text.size() < size_t(N) ? text.size() : size_t(N));
    if (Length) std::memcpy(Chars, text.data(), Length);
  }
  // Appends what fits; the rest is cut off.
  void Append(std::string_view text) {
    size_t room = size_t(N) - Length;
    size_t n = text.size() < room ? text.size() : room;
    if (n) std::memcpy(Chars + Length, text.data(), n);
    Length = static_cast<uint8_t>(Length + n);
  }
  void Append(char ch) {
    if (Length < N) Chars[Length++] = static_cast<uint8_t>(ch);
  }
  template <int M>
  void Append(const ShortText<M>& other) {
    Append(other.View());
  }

  std::string_view View() const { return {reinterpret_cast<const char*>(Chars), Length}; }
  std::string Str() const { return std::string(View()); }
  bool Empty() const { return Length == 0; }
  // 0-based byte access.
  uint8_t operator[](int i) const { return Chars[i]; }
  bool operator==(std::string_view text) const { return View() == text; }
};

// Joining two texts gives a text of 255, cut at its end.
template <int N, int M>
ShortText<255> operator+(const ShortText<N>& a, const ShortText<M>& b) {
  ShortText<255> r(a);
  r.Append(b);
  return r;
}
template <int N>
ShortText<255> operator+(const ShortText<N>& a, std::string_view b) {
  ShortText<255> r(a);
  r.Append(b);
  return r;
}
template <int N>
ShortText<255> operator+(std::string_view a, const ShortText<N>& b) {
  ShortText<255> r(a);
  r.Append(b);
  return r;
}

using Text255 = ShortText<255>;
