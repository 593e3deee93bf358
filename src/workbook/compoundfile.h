#pragma once

#include <QByteArray>
#include <QString>

// The container of an Excel 97-2003 workbook (a compound document: header,
// sector allocation table, directory). FreeXL trusts what the container
// says; a directory entry whose name claims more than the 64 bytes its field
// holds makes it read far past the entry. Files are checked here first.
namespace CompoundFile {

// Empty when the header, the allocation table and the directory's entries
// are consistent; otherwise what is wrong, as a text for the operator.
QString problem(const QByteArray &data);

} // namespace CompoundFile
