#include "xlsbookwriter.h"

#include <QDir>
#include <QTemporaryFile>
#include <QtEndian>

#include <cstring>

namespace {

// BIFF8 record types
enum : quint16 {
    RecEof = 0x000A,
    RecDateMode = 0x0022,
    RecFont = 0x0031,
    RecContinue = 0x003C,
    RecWindow1 = 0x003D,
    RecCodePage = 0x0042,
    RecBoundSheet = 0x0085,
    RecXf = 0x00E0,
    RecSst = 0x00FC,
    RecLabelSst = 0x00FD,
    RecExtSst = 0x00FF,
    RecDimensions = 0x0200,
    RecNumber = 0x0203,
    RecBoolErr = 0x0205,
    RecWindow2 = 0x023E,
    RecStyle = 0x0293,
    RecBof = 0x0809,
    RecFormat = 0x041E,
};

// Data bytes a record holds at most; longer contents go on in CONTINUE records.
constexpr int maxRecordData = 8224;

// Cell formats (XF indexes): 0-14 are the style formats every workbook has,
// 15 the default cell format, then our two date formats.
constexpr quint16 xfDefault = 15;
constexpr quint16 xfDate = 16;
constexpr quint16 xfDateTime = 17;
constexpr quint16 numFmtDate = 164;
constexpr quint16 numFmtDateTime = 165;

// Every so many texts of the shared string table get an EXTSST entry.
constexpr int stringStartStep = 8;

void put8(QByteArray &b, quint8 v)
{
    b.append(char(v));
}

void put16(QByteArray &b, quint16 v)
{
    char d[2];
    qToLittleEndian(v, d);
    b.append(d, 2);
}

void put32(QByteArray &b, quint32 v)
{
    char d[4];
    qToLittleEndian(v, d);
    b.append(d, 4);
}

void patch16(QByteArray &b, qsizetype pos, quint16 v)
{
    qToLittleEndian(v, b.data() + pos);
}

void patch32(QByteArray &b, qsizetype pos, quint32 v)
{
    qToLittleEndian(v, b.data() + pos);
}

void putUtf16(QByteArray &b, QStringView text)
{
    for (QChar c : text)
        put16(b, c.unicode());
}

void record(QByteArray &b, quint16 type, const QByteArray &data)
{
    put16(b, type);
    put16(b, quint16(data.size()));
    b.append(data);
}

bool isLatin1(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

QByteArray bof(quint16 substreamType)
{
    QByteArray d;
    put16(d, 0x0600); // BIFF8
    put16(d, substreamType);
    put16(d, 0x0DBB); // build
    put16(d, 0x07CC); // year
    put32(d, 0);
    put32(d, 0x00000006); // lowest version that can read it
    return d;
}

QByteArray font(const QString &name, quint16 height, quint8 charset)
{
    QByteArray d;
    put16(d, height); // in twips
    put16(d, 0); // no attributes
    put16(d, 0x7FFF); // automatic colour
    put16(d, 400); // normal weight
    put16(d, 0); // no super/subscript
    put8(d, 0); // no underline
    put8(d, 0); // family
    put8(d, charset);
    put8(d, 0);
    put8(d, quint8(name.size()));
    put8(d, 1); // UTF-16
    putUtf16(d, name);
    return d;
}

QByteArray numberFormat(quint16 index, const QString &code)
{
    QByteArray d;
    put16(d, index);
    put16(d, quint16(code.size()));
    put8(d, 0); // 8-bit characters
    d.append(code.toLatin1());
    return d;
}

QByteArray xf(quint16 numFmt, bool style, quint8 usedAttributes)
{
    QByteArray d;
    put16(d, 0); // font
    put16(d, numFmt);
    // locked; a style format has no parent (0xFFF), a cell format the Normal style
    put16(d, style ? 0xFFF5 : 0x0001);
    put8(d, 0x20); // general alignment, bottom
    put8(d, 0); // no rotation
    put8(d, 0); // no indent
    put8(d, usedAttributes);
    put32(d, 0); // no borders
    put32(d, 0);
    put16(d, 0x20C0); // no pattern, default colours
    return d;
}

// OLE2 compound document
constexpr int sectorSize = 512;
constexpr quint32 endOfChain = 0xFFFFFFFE;
constexpr quint32 fatSector = 0xFFFFFFFD;
constexpr quint32 difatSector = 0xFFFFFFFC;
constexpr quint32 freeSector = 0xFFFFFFFF;
constexpr quint32 noStream = 0xFFFFFFFF;
constexpr int headerFatEntries = 109;
constexpr int entriesPerSector = sectorSize / 4;
// Streams shorter than this would belong to the mini stream; the workbook
// stream is padded up to it instead.
constexpr qint64 miniStreamCutoff = 4096;

QByteArray
directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray d;
    putUtf16(d, name);
    d.append(64 - d.size(), '\0');
    put16(d, quint16((name.size() + 1) * 2));
    put8(d, type);
    put8(d, 1); // black
    put32(d, noStream);
    put32(d, noStream);
    put32(d, child);
    d.append(16 + 4 + 8 + 8, '\0'); // class id, state bits, times
    put32(d, start);
    put32(d, size);
    put32(d, 0);
    return d;
}

QByteArray emptyDirectoryEntry()
{
    QByteArray d(128, '\0');
    patch32(d, 68, noStream);
    patch32(d, 72, noStream);
    patch32(d, 76, noStream);
    return d;
}

} // namespace

XlsBookWriter::XlsBookWriter()
    : WorkbookWriter(Format::Xls)
{
}

XlsBookWriter::~XlsBookWriter()
{
    cancel();
}

void XlsBookWriter::reset()
{
    m_cells.reset();
    m_buffer.clear();
    m_cellBytes = 0;
    m_strings.clear();
    m_sst.clear();
    m_sstRecord = 0;
    m_sstReferences = 0;
    m_stringStarts.clear();
}

bool XlsBookWriter::doOpen(int)
{
    reset();
    m_cells = std::make_unique<QTemporaryFile>(
        QDir::temp().filePath(QStringLiteral("hetong-xls-XXXXXX")));
    if (!m_cells->open()) {
        setError(writeError(QStringLiteral("无法建立临时文件：") + m_cells->errorString()));
        return false;
    }
    // The SST record starts with the reference count and the count of
    // different texts, both filled in at the end.
    put16(m_sst, RecSst);
    put16(m_sst, 0);
    put32(m_sst, 0);
    put32(m_sst, 0);
    m_sstRecord = 0;
    return true;
}

void XlsBookWriter::doCancel()
{
    reset();
}

int XlsBookWriter::sstRoom() const
{
    return maxRecordData - int(m_sst.size() - m_sstRecord - 4);
}

void XlsBookWriter::closeSstRecord()
{
    patch16(m_sst, m_sstRecord + 2, quint16(m_sst.size() - m_sstRecord - 4));
}

void XlsBookWriter::startSstContinue()
{
    closeSstRecord();
    m_sstRecord = m_sst.size();
    put16(m_sst, RecContinue);
    put16(m_sst, 0);
}

// A text in the table: its length, a flag byte telling 8-bit or UTF-16
// characters, the characters. A text that does not fit its record goes on in
// a CONTINUE record, which starts with the flag byte again. The length and
// flag never part from the first character, and no character (nor a
// surrogate pair) is split between records.
void XlsBookWriter::appendSstText(const QString &text)
{
    const bool wide = !isLatin1(text);
    const int unit = wide ? 2 : 1;
    const int firstChar
        = (wide && text.front().isHighSurrogate() && text.size() > 1) ? 2 * unit : unit;
    if (sstRoom() < 3 + firstChar)
        startSstContinue();
    const quint32 index = quint32(m_strings.size() - 1);
    if (index % stringStartStep == 0)
        m_stringStarts.append({ m_sst.size(), quint16(m_sst.size() - m_sstRecord) });
    put16(m_sst, quint16(text.size()));
    put8(m_sst, wide ? 1 : 0);
    qsizetype pos = 0;
    for (;;) {
        qsizetype count = std::min<qsizetype>(text.size() - pos, sstRoom() / unit);
        if (pos + count < text.size() && count > 0 && text.at(pos + count - 1).isHighSurrogate())
            --count;
        const QStringView part = QStringView(text).mid(pos, count);
        if (wide)
            putUtf16(m_sst, part);
        else
            for (QChar c : part)
                m_sst.append(char(c.unicode()));
        pos += count;
        if (pos >= text.size())
            break;
        startSstContinue();
        put8(m_sst, wide ? 1 : 0);
    }
}

quint32 XlsBookWriter::sharedString(const QString &text)
{
    ++m_sstReferences;
    const auto it = m_strings.constFind(text);
    if (it != m_strings.constEnd())
        return it.value();
    const quint32 index = quint32(m_strings.size());
    // The text may refer to characters that are not its own.
    m_strings.insert(QString(text.constData(), text.size()), index);
    appendSstText(text);
    return index;
}

bool XlsBookWriter::flushCells()
{
    if (m_buffer.isEmpty())
        return true;
    if (m_cells->write(m_buffer) != m_buffer.size()) {
        setError(writeError(QStringLiteral("无法写入临时文件：") + m_cells->errorString()));
        return false;
    }
    m_cellBytes += m_buffer.size();
    m_buffer.clear();
    return true;
}

bool XlsBookWriter::doAddRow(int row, const Cell *cells, int count)
{
    // Each cell record is put together in place: type, length, row, column,
    // format, value.
    char d[18];
    qToLittleEndian(quint16(row), d + 4);
    for (int column = 0; column < count; ++column) {
        const Cell &c = cells[column];
        qToLittleEndian(quint16(column), d + 6);
        qToLittleEndian(xfDefault, d + 8);
        switch (c.kind) {
        case Cell::Empty:
            continue;
        case Cell::Number:
        case Cell::Date:
        case Cell::DateTime: {
            qToLittleEndian(quint16(RecNumber), d);
            qToLittleEndian(quint16(14), d + 2);
            if (c.kind != Cell::Number)
                qToLittleEndian(c.kind == Cell::Date ? xfDate : xfDateTime, d + 8);
            quint64 bits;
            std::memcpy(&bits, &c.number, sizeof bits);
            qToLittleEndian(bits, d + 10);
            m_buffer.append(d, 18);
            break;
        }
        case Cell::Boolean:
            qToLittleEndian(quint16(RecBoolErr), d);
            qToLittleEndian(quint16(8), d + 2);
            d[10] = c.number != 0 ? 1 : 0;
            d[11] = 0; // a logical value, not an error
            m_buffer.append(d, 12);
            break;
        case Cell::Text:
            qToLittleEndian(quint16(RecLabelSst), d);
            qToLittleEndian(quint16(10), d + 2);
            qToLittleEndian(sharedString(c.text), d + 10);
            m_buffer.append(d, 14);
            break;
        }
    }
    if (m_buffer.size() >= (4 << 20))
        return flushCells();
    return true;
}

QByteArray XlsBookWriter::extSst(quint32 sstPosition) const
{
    // At most 128 index entries: every step-th text, step a multiple of 8.
    const int strings = int(m_strings.size());
    int step = stringStartStep;
    while ((strings + step - 1) / step > 128)
        step += stringStartStep;
    QByteArray d;
    put16(d, quint16(step));
    for (int i = 0; i < strings; i += step) {
        const StringStart &s = m_stringStarts.at(i / stringStartStep);
        put32(d, quint32(sstPosition + s.offset));
        put16(d, s.offsetInRecord);
        put16(d, 0);
    }
    return d;
}

QByteArray XlsBookWriter::globals(int *sheetOffsetPos) const
{
    QByteArray b;
    record(b, RecBof, bof(0x0005));
    {
        QByteArray d;
        put16(d, 0x04B0); // UTF-16
        record(b, RecCodePage, d);
    }
    {
        QByteArray d;
        put16(d, 0); // left
        put16(d, 0); // top
        put16(d, 0x4000); // width
        put16(d, 0x2000); // height
        put16(d, 0x0038); // scroll bars and sheet tabs shown
        put16(d, 0); // active sheet
        put16(d, 0); // first visible tab
        put16(d, 1); // selected sheets
        put16(d, 0x0258); // tab bar width
        record(b, RecWindow1, d);
    }
    {
        QByteArray d;
        put16(d, 0); // dates count from 1900
        record(b, RecDateMode, d);
    }
    // Five fonts; the file format skips font index 4, so these are 0-3 and 5.
    const QByteArray songti = font(QStringLiteral("宋体"), 240, 134);
    for (int i = 0; i < 5; ++i)
        record(b, RecFont, songti);
    record(b, RecFormat, numberFormat(numFmtDate, QStringLiteral("yyyy-mm-dd")));
    record(b, RecFormat, numberFormat(numFmtDateTime, QStringLiteral("yyyy-mm-dd h:mm:ss")));
    record(b, RecXf, xf(0, true, 0x00)); // the Normal style
    for (int i = 1; i < 15; ++i)
        record(b, RecXf, xf(0, true, 0xF4));
    record(b, RecXf, xf(0, false, 0x00)); // xfDefault
    record(b, RecXf, xf(numFmtDate, false, 0x04)); // xfDate
    record(b, RecXf, xf(numFmtDateTime, false, 0x04)); // xfDateTime
    {
        QByteArray d;
        put16(d, 0x8000); // built-in style of XF 0
        put8(d, 0); // Normal
        put8(d, 0xFF);
        record(b, RecStyle, d);
    }
    {
        const QString name = QStringLiteral("Sheet1");
        QByteArray d;
        put32(d, 0); // where the sheet starts, patched below
        put8(d, 0); // visible
        put8(d, 0); // worksheet
        put8(d, quint8(name.size()));
        put8(d, 0);
        d.append(name.toLatin1());
        *sheetOffsetPos = int(b.size()) + 4;
        record(b, RecBoundSheet, d);
    }
    const quint32 sstPosition = quint32(b.size());
    b.append(m_sst);
    record(b, RecExtSst, extSst(sstPosition));
    record(b, RecEof, QByteArray());
    return b;
}

bool XlsBookWriter::doFinish()
{
    if (!flushCells()) {
        reset();
        return false;
    }
    closeSstRecord();
    patch32(m_sst, 4, m_sstReferences);
    patch32(m_sst, 8, quint32(m_strings.size()));

    int sheetOffsetPos = 0;
    QByteArray book = globals(&sheetOffsetPos);
    patch32(book, sheetOffsetPos, quint32(book.size()));

    QByteArray head;
    record(head, RecBof, bof(0x0010));
    {
        QByteArray d;
        put32(d, 0);
        put32(d, quint32(rowCount()));
        put16(d, 0);
        put16(d, rowCount() > 0 ? quint16(columnCount()) : 0);
        put16(d, 0);
        record(head, RecDimensions, d);
    }
    QByteArray tail;
    {
        QByteArray d;
        put16(d, 0x06B6); // grid, headers, zeros, outline symbols; selected
        put16(d, 0); // top row
        put16(d, 0); // left column
        put16(d, 64); // grid colour
        put16(d, 0);
        put16(d, 0); // zoom of page break preview (default)
        put16(d, 0); // zoom (default)
        put32(d, 0);
        record(tail, RecWindow2, d);
    }
    record(tail, RecEof, QByteArray());

    const bool ok = writeContainer(book, head, tail);
    reset();
    return ok;
}

// Container layout: the header, the workbook stream from sector 0 on, one
// directory sector, then the allocation table (FAT) and, for large streams,
// the sectors that list the FAT sectors beyond the 109 the header holds.
bool XlsBookWriter::writeContainer(const QByteArray &globals,
                                   const QByteArray &sheetHead,
                                   const QByteArray &sheetTail)
{
    const qint64 streamBytes = globals.size() + sheetHead.size() + m_cellBytes + sheetTail.size();
    if (streamBytes > 0x7FFF0000) {
        setError(writeError(QStringLiteral("数据太多，超出了Excel 97-2003工作簿的大小。")));
        return false;
    }
    const qint64 streamSize = std::max(streamBytes, miniStreamCutoff);
    const quint32 streamSectors = quint32((streamSize + sectorSize - 1) / sectorSize);
    const quint32 dirSector = streamSectors;
    quint32 fatSectors = 1;
    quint32 difatSectors = 0;
    for (;;) {
        const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
        const quint32 needFat = (total + entriesPerSector - 1) / entriesPerSector;
        const quint32 needDifat = needFat > headerFatEntries
            ? (needFat - headerFatEntries + entriesPerSector - 2) / (entriesPerSector - 1)
            : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fatSectors;

    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(16, '\0'); // class id
    put16(header, 0x003E); // minor version
    put16(header, 0x0003); // major version: 512-byte sectors
    put16(header, 0xFFFE); // little-endian
    put16(header, 9); // sector size 2^9
    put16(header, 6); // mini sector size 2^6
    header.append(6, '\0');
    put32(header, 0); // directory sectors (always 0 in version 3)
    put32(header, fatSectors);
    put32(header, dirSector);
    put32(header, 0); // transaction signature
    put32(header, quint32(miniStreamCutoff));
    put32(header, endOfChain); // no mini FAT
    put32(header, 0);
    put32(header, difatSectors ? firstDifat : endOfChain);
    put32(header, difatSectors);
    for (quint32 i = 0; i < headerFatEntries; ++i)
        put32(header, i < fatSectors ? firstFat + i : freeSector);

    QTemporaryFile *out = output();
    auto write = [this, out](const QByteArray &data) {
        if (out->write(data) != data.size()) {
            setError(writeError(out->errorString()));
            return false;
        }
        return true;
    };

    if (!write(header) || !write(globals) || !write(sheetHead))
        return false;
    if (!m_cells->seek(0)) {
        setError(writeError(QStringLiteral("无法读取临时文件：") + m_cells->errorString()));
        return false;
    }
    qint64 copied = 0;
    while (copied < m_cellBytes) {
        const QByteArray chunk = m_cells->read(std::min<qint64>(4 << 20, m_cellBytes - copied));
        if (chunk.isEmpty()) {
            setError(writeError(QStringLiteral("无法读取临时文件：") + m_cells->errorString()));
            return false;
        }
        if (!write(chunk))
            return false;
        copied += chunk.size();
    }
    if (!write(sheetTail))
        return false;
    const qint64 padding = qint64(streamSectors) * sectorSize - streamBytes;
    if (padding > 0 && !write(QByteArray(padding, '\0')))
        return false;

    QByteArray dir;
    dir.append(directoryEntry(QStringLiteral("Root Entry"), 5, 1, endOfChain, 0));
    dir.append(directoryEntry(QStringLiteral("Workbook"), 2, noStream, 0, quint32(streamSize)));
    dir.append(emptyDirectoryEntry());
    dir.append(emptyDirectoryEntry());
    if (!write(dir))
        return false;

    // The FAT, written a sector at a time.
    const quint32 totalSectors = fatSectors * entriesPerSector;
    QByteArray fat;
    fat.reserve(sectorSize);
    for (quint32 s = 0; s < totalSectors; ++s) {
        quint32 next = freeSector;
        if (s < streamSectors)
            next = s + 1 < streamSectors ? s + 1 : endOfChain;
        else if (s == dirSector)
            next = endOfChain;
        else if (s >= firstFat && s < firstDifat)
            next = fatSector;
        else if (s >= firstDifat && s < firstDifat + difatSectors)
            next = difatSector;
        put32(fat, next);
        if (fat.size() == sectorSize) {
            if (!write(fat))
                return false;
            fat.clear();
        }
    }

    // Each DIFAT sector: 127 FAT sector numbers, then the next DIFAT sector.
    quint32 fatIndex = headerFatEntries;
    for (quint32 d = 0; d < difatSectors; ++d) {
        QByteArray sector;
        for (int i = 0; i < entriesPerSector - 1; ++i, ++fatIndex)
            put32(sector, fatIndex < fatSectors ? firstFat + fatIndex : freeSector);
        put32(sector, d + 1 < difatSectors ? firstDifat + d + 1 : endOfChain);
        if (!write(sector))
            return false;
    }
    return true;
}
