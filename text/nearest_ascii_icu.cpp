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

bool NearestAscii(const std::vector<std::string>& runs, std::vector<std::string>& ascii) {
  icu::Transliterator* t = ToAscii();
  if (!t) return false;
  ascii.assign(runs.size(), std::string());
  for (size_t i = 0; i < runs.size(); ++i) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(runs[i]);
    t->transliterate(text);
    text.toUTF8String(ascii[i]);
  }
  return true;
}
