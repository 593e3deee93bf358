/*
 * Checks that the bytes form a sound compound file, the container of Excel 97-2003 workbooks, and
 * returns an empty text or one fixed message. problem() goes from the header to the list of
 * allocation table sectors, joins these into one table and follows it through the directory.
 * Sector numbers are checked against the file's size before they are used.
 */
#include "compoundfile.h"

#include <QList>

namespace {

constexpr quint32 endOfChain = 0xFFFFFFFE;
constexpr int entrySize = 128;
constexpr int nameField = 64;
constexpr int headerDifatEntries = 109;

// Little-endian, for at most 4 bytes: FE FF reads as 0xFFFE. Bytes past the end count as zero, so
// callers need no length check.
quint32 le(const QByteArray &d, qint64 at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | (at + i < d.size() ? quint8(d.at(at + i)) : 0u);
    return v;
}

} // namespace

namespace CompoundFile {

QString problem(const QByteArray &d)
{
    const QString damaged = QStringLiteral("文件已损坏，或不是Excel 97-2003工作簿。");
    if (d.size() < 512 || le(d, 0x1C, 2) != 0xFFFE)
        return damaged;
    const quint32 shift = le(d, 0x1E, 2);
    if ((shift != 9 && shift != 12) || le(d, 0x20, 2) != 6)
        return damaged;
    // 512 or 4096 bytes. With 512, a file of 1537 bytes has 3 sectors after the header, the last
    // holding a single byte.
    const qint64 sectorSize = qint64(1) << shift;
    // Sector n follows the header at (n + 1) * sectorSize; a last sector cut
    // short counts, its missing bytes read as zeros.
    const qint64 sectors = (d.size() + sectorSize - 1) / sectorSize - 1;
    const auto offset = [&](quint32 sector) { return (qint64(sector) + 1) * sectorSize; };
    const qint64 perSector = sectorSize / 4;

    // The sectors holding the allocation table: 109 in the header, the rest
    // in a chain of further sectors.
    const quint32 fatSectors = le(d, 0x2C, 4);
    // Bounds the lists built below by the file's size.
    if (fatSectors == 0 || fatSectors > quint32(sectors))
        return damaged;
    QList<quint32> fatAt;
    for (int i = 0; i < headerDifatEntries && quint32(fatAt.size()) < fatSectors; ++i)
        fatAt << le(d, 0x4C + 4 * i, 4);
    quint32 difat = le(d, 0x44, 4);
    // The last number in a chain sector links to the next, leaving 127 of 128 at 512 bytes. Of 120
    // table sectors, 109 come from the header and 11 from here.
    for (qint64 steps = 0; quint32(fatAt.size()) < fatSectors; ++steps) {
        if (difat >= quint32(sectors) || steps > sectors)
            return damaged;
        for (qint64 i = 0; i < perSector - 1 && quint32(fatAt.size()) < fatSectors; ++i)
            fatAt << le(d, offset(difat) + 4 * i, 4);
        difat = le(d, offset(difat) + 4 * (perSector - 1), 4);
    }
    QList<quint32> fat;
    fat.reserve(qsizetype(fatSectors * perSector));
    for (const quint32 s : std::as_const(fatAt)) {
        if (s >= quint32(sectors))
            return damaged;
        for (qint64 i = 0; i < perSector; ++i)
            fat << le(d, offset(s) + 4 * i, 4);
    }

    // The directory: every entry's name must fit its field.
    quint32 dir = le(d, 0x30, 4);
    // The step count ends a chain that loops back on itself.
    for (qint64 steps = 0; dir != endOfChain; ++steps) {
        if (dir >= quint32(sectors) || dir >= quint32(fat.size()) || steps > sectors)
            return damaged;
        for (qint64 e = 0; e < sectorSize / entrySize; ++e) {
            if (le(d, offset(dir) + e * entrySize + nameField, 2) > quint32(nameField))
                return damaged;
        }
        dir = fat.at(dir);
    }
    return QString();
}

} // namespace CompoundFile
