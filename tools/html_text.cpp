// Plain text from a text with HTML tags, through libxml2's HTML parser.
#include "tools/html_text.h"

#include <libxml/HTMLparser.h>

namespace {

// The text of a node and those under it; false on an element that HTML
// does not have, which means the '<' was no tag.
bool CollectText(const xmlNode* node, std::string& out) {
  for (; node; node = node->next) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (node->content) out += reinterpret_cast<const char*>(node->content);
    } else if (node->type == XML_ELEMENT_NODE) {
      if (!htmlTagLookup(node->name)) return false;
      if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>("br")) == 0) out += ' ';
      if (!CollectText(node->children, out)) return false;
    }
  }
  return true;
}

}  // namespace

std::string WithoutHtmlTags(const std::string& text) {
  if (text.find('<') == std::string::npos) return text;
  // Every '&' as itself: the parser then turns no name in the text into a
  // character a second time.
  std::string escaped = "<body>";
  for (const char c : text) escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
  escaped += "</body>";
  htmlDocPtr doc = htmlReadMemory(escaped.data(), int(escaped.size()), nullptr, "UTF-8",
                                  HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  if (!doc) return text;
  std::string plain;
  const bool known = CollectText(xmlDocGetRootElement(doc), plain);
  xmlFreeDoc(doc);
  return known ? plain : text;
}
