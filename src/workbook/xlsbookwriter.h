#pragma once

#include "workbookwriter.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <memory>

class QTemporaryFile;

// Writes an Excel 97-2003 workbook: the BIFF8 record stream "Workbook" in an
// OLE2 compound document. Cell records go to a temporary file as rows come
// in; texts are kept once each in the shared string table, which is built as
// it grows. finish() puts the workbook globals, the sheet and the container
// around them into the new file.
class XlsBookWriter : public WorkbookWriter
{
public:
    XlsBookWriter();
    ~XlsBookWriter() override;

protected:
    bool doOpen(int columnCount) override;
    bool doAddRow(int row, const Cell *cells, int count) override;
    bool doFinish() override;
    void doCancel() override;

private:
    // Where every eighth shared string starts, for the EXTSST index.
    struct StringStart
    {
        qint64 offset; // in m_sst
        quint16 offsetInRecord; // from the start of its record, header included
    };

    quint32 sharedString(const QString &text);
    void appendSstText(const QString &text);
    int sstRoom() const;
    void startSstContinue();
    void closeSstRecord();
    bool flushCells();
    QByteArray globals(int *sheetOffsetPos) const;
    QByteArray extSst(quint32 sstPosition) const;
    bool writeContainer(const QByteArray &globals,
                        const QByteArray &sheetHead,
                        const QByteArray &sheetTail);
    void reset();

    std::unique_ptr<QTemporaryFile> m_cells;
    QByteArray m_buffer; // cell records not yet in m_cells
    qint64 m_cellBytes = 0;

    QHash<QString, quint32> m_strings;
    QByteArray m_sst; // SST record and its CONTINUE records
    qsizetype m_sstRecord = 0; // start of the record being filled
    quint32 m_sstReferences = 0;
    QList<StringStart> m_stringStarts;
};
