// The workbook reader over any file content: .xls (FreeXL) and .xlsx
// (minizip and the XML reader); the format is told by the content.
#include "workbookreader.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path
        = QDir::tempPath() + QStringLiteral("/hetong-fuzz-workbook-%1.bin").arg(::getpid());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    WorkbookReader book;
    if (!book.open(path)) {
        if (book.errorString().isEmpty() || book.rowCount() != 0)
            std::abort();
        return 0;
    }
    for (int r = 0; r < book.rowCount(); ++r) {
        if (book.row(r).size() != book.columnCount())
            std::abort();
    }
    book.cell(book.rowCount(), book.columnCount());
    return 0;
}
