#pragma once
// HTML markup inside a question set's text, as the plain text a caller reads.
#include <string>

// H<sub>2</sub>O as H2O, a <br> as a blank: the text of each element, by
// libxml2's HTML parser. Character references are not read again (a set's
// own encoding is decoded before). A text whose '<' opens no HTML element
// (3 < 4, x<y) stays as it is.
std::string WithoutHtmlTags(const std::string& text);
