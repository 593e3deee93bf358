#pragma once

#include <QString>

// The files that come with the programs: report templates, help document,
// sample workbook, schema scripts. They are found from the program's own
// folder, so a program folder or an unpacked package works wherever it lies:
// installed (programs in <prefix>/bin), they are in <prefix>/share/hetong;
// a program folder without that (portable, the build tree) has them beside
// the programs.
namespace ShippedFiles {

// The folder of the shipped files for programs in programFolder.
QString folderFor(const QString &programFolder);
// The folder for the running program (folderFor() of its folder), unless
// setFolder() named another.
QString folder();
// The file name (a path relative to folder()) in that folder.
QString path(const QString &name);
// Another folder for folder() and path(), for tests; empty goes back.
void setFolder(const QString &folder);

} // namespace ShippedFiles
