// Text written into HTML and KML: user text is escaped where it is written, so that every
// file stays well-formed whatever a name, note or path holds.
#pragma once

#include <cstdarg>
#include <string>

// &, <, >, " and ' as character references.
std::string EscapeMarkup(const std::string& text);
// Stored notes keep their line breaks as "<br>": the text between them is escaped, the
// breaks stay markup.
std::string EscapeNotes(const std::string& text);
// A relative file reference for an attribute: characters that would end or redirect a
// URL path ('%', '#', '?') percent-encoded, then escaped as markup.
std::string EscapeFileReference(const std::string& reference);
