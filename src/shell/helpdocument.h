#pragma once

#include <QString>

class QWidget;

// The help document: an HTML file among the shipped files, opened with the
// system's default handler, or in the client's own help window when the
// desktop has no handler for it (or there is no desktop at all).
namespace HelpDocument {

inline constexpr const char fileName[] = "help.html";

// The help document among the shipped files (ShippedFiles).
QString defaultPath();
// Shows the file; a missing file does nothing. The desktop's handler comes
// first; when it cannot be had, the help window shows the file over parent's
// window. Returns whether the document is shown.
bool open(const QString &path, QWidget *parent = nullptr);
// The help window showing the file, titled with the document's own title;
// one at a time, raised when it is open already. A file that cannot be read
// is reported through the prompter, and nullptr returned.
QWidget *showWindow(const QString &path, QWidget *parent = nullptr);
// The help window now open, or nullptr.
QWidget *window();

} // namespace HelpDocument
