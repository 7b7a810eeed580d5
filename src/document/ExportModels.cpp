#include "document/ExportModels.h"

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string NotesForEditing(const std::string& stored) { return ReplaceAll(stored, "<br>", "\r\n"); }

std::string NotesForStoring(const std::string& edited) {
  // A bare line feed (the Qt editors give those) is a line break too.
  return ReplaceAll(ReplaceAll(edited, "\r\n", "<br>"), "\n", "<br>");
}
