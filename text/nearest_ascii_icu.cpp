// The nearest ASCII by ICU's transliterators in this process, built the
// first time a text needs them.
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

#include "text/nearest_ascii.h"

namespace {

icu::Transliterator* ToAscii() {
  static std::unique_ptr<icu::Transliterator> transliterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        "Any-Latin; NFKD; [:Nonspacing Mark:] Remove; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) t.reset();
    return t;
  }();
  return transliterator.get();
}

}  // namespace

bool NearestAscii(const std::string& utf8, std::string& ascii) {
  icu::Transliterator* t = ToAscii();
  if (!t) return false;
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  t->transliterate(text);
  ascii.clear();
  text.toUTF8String(ascii);
  return true;
}
