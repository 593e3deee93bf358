#pragma once

#include <QString>

// The help document: an HTML file in the program's folder, opened with the
// system's default handler.
namespace HelpDocument {

inline constexpr const char fileName[] = "help.html";

// The help document beside the program.
QString defaultPath();
// Opens the file; a missing file does nothing. Returns whether it was handed
// to the handler.
bool open(const QString &path);

} // namespace HelpDocument
