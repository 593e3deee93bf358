#include "compoundfile.h"

#include <QList>

#include <algorithm>

namespace {

constexpr quint32 endOfChain = 0xFFFFFFFE;
constexpr int entrySize = 128;
constexpr int nameField = 64;
constexpr int headerDifatEntries = 109;

quint32 le(const QByteArray &d, qint64 at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | (at + i < d.size() ? quint8(d.at(at + i)) : 0u);
    return v;
}

// Follows a chain of the table from `start`, taking `unit` bytes at each link
// from `at(link)` of `from`, until `size` bytes are read. Empty when the chain
// leaves the table, loops or ends early.
template<typename At>
QByteArray chain(const QByteArray &from,
                 const QList<quint32> &table,
                 quint32 start,
                 qint64 size,
                 qint64 unit,
                 At at)
{
    QByteArray out;
    quint32 link = start;
    for (qint64 steps = 0; out.size() < size; ++steps) {
        if (link >= quint32(table.size()) || steps > table.size())
            return {};
        const qint64 offset = at(link);
        if (offset < 0 || offset >= from.size())
            return {};
        out += from.mid(offset, unit);
        link = table.at(link);
    }
    out.truncate(size);
    return out;
}

// The body of each record, from `at` on, as the SST and its CONTINUE records
// give them: where every text of the shared string table must fit.
struct Piece
{
    qint64 from;
    qint64 to;
};

// Walks the texts of a BIFF8 shared string table over its record and the
// CONTINUE records after it: a text's characters may go on in the next
// record, after a new flags byte; nothing else of a text may run past the
// records. False when a text runs past the last of them.
bool sstFits(const QByteArray &stream, const QList<Piece> &pieces)
{
    int piece = 0;
    qint64 at = pieces.at(0).from + 8; // after the counts
    const auto left = [&] { return pieces.at(piece).to - at; };
    // Moves on to the next record when this one is used up.
    const auto next = [&] {
        if (++piece >= pieces.size())
            return false;
        at = pieces.at(piece).from;
        return true;
    };
    // Skips bytes that may run on into the following records.
    const auto skip = [&](qint64 bytes) {
        while (bytes > left()) {
            bytes -= left();
            if (!next())
                return false;
        }
        at += bytes;
        return true;
    };
    const qint64 count = le(stream, pieces.at(0).from + 4, 4);
    for (qint64 n = 0; n < count; ++n) {
        if (left() == 0 && !next())
            return true; // fewer texts than counted: FreeXL stops here too
        if (left() < 3)
            return false;
        qint64 chars = le(stream, at, 2);
        quint32 flags = le(stream, at + 2, 1);
        at += 3;
        qint64 runs = 0;
        qint64 extra = 0;
        if (flags & 0x08) {
            if (left() < 2)
                return false;
            runs = le(stream, at, 2);
            at += 2;
        }
        if (flags & 0x04) {
            if (left() < 4)
                return false;
            extra = le(stream, at, 4);
            at += 4;
        }
        while (chars > 0) {
            const qint64 size = (flags & 1) ? 2 : 1;
            const qint64 fit = std::min(chars, left() / size);
            at += fit * size;
            chars -= fit;
            if (chars == 0)
                break;
            if (!next() || left() < 1)
                return false;
            flags = le(stream, at, 1);
            at += 1;
        }
        if (!skip(4 * runs + extra))
            return false;
    }
    return true;
}

// The BIFF records of a workbook stream that FreeXL takes on trust (files the
// fuzzer wrote): a second DIMENSIONS record in a sheet makes it free the
// sheet's cells twice (Excel writes one per sheet), one claiming more rows or
// columns than a sheet has makes it allocate gigabytes, and a FORMAT or
// BOUNDSHEET text longer than its record, or a shared text longer than its
// records, makes it copy past the record.
bool recordsFreeXLCanRead(const QByteArray &stream)
{
    constexpr quint32 bof = 0x0809;
    constexpr quint32 eof = 0x000A;
    constexpr quint32 dimensions = 0x0200;
    constexpr quint32 format = 0x041E;
    constexpr quint32 boundSheet = 0x0085;
    constexpr quint32 sst = 0x00FC;
    constexpr quint32 continued = 0x003C;
    constexpr quint32 biff8 = 0x0600;
    quint32 version = biff8;
    int inSheet = 0;
    for (qint64 at = 0; at + 4 <= stream.size();) {
        const quint32 type = le(stream, at, 2);
        const qint64 length = le(stream, at + 2, 2);
        const qint64 body = at + 4;
        // A text's bytes: one or two per character as its flags say (BIFF8),
        // one per character before.
        const auto textBytes = [&](qint64 count, qint64 flagsAt) {
            return version == biff8 && (le(stream, flagsAt, 1) & 1) ? 2 * count : count;
        };
        switch (type) {
        case bof:
            version = le(stream, body, 2);
            inSheet = 0;
            break;
        case eof:
            inSheet = 0;
            break;
        case dimensions:
            if (++inSheet > 1)
                return false;
            // FreeXL allocates the cells the record claims at once; a BIFF8
            // sheet holds at most 65,536 rows and 256 columns.
            if (version == biff8
                && (le(stream, body + 4, 4) > 65536 || le(stream, body + 10, 2) > 256))
                return false;
            break;
        case format: {
            const qint64 need = version == biff8 ? 5 + textBytes(le(stream, body + 2, 2), body + 4)
                                                 : 3 + qint64(le(stream, body + 2, 1));
            if (need > length)
                return false;
            break;
        }
        case sst: {
            if (version != biff8)
                break;
            QList<Piece> pieces { { body, std::min<qint64>(body + length, stream.size()) } };
            for (qint64 c = body + length; c + 4 <= stream.size() && le(stream, c, 2) == continued;
                 c += 4 + le(stream, c + 2, 2)) {
                pieces.append(
                    { c + 4, std::min<qint64>(c + 4 + le(stream, c + 2, 2), stream.size()) });
            }
            if (pieces.at(0).to - pieces.at(0).from < 8 || !sstFits(stream, pieces))
                return false;
            break;
        }
        case boundSheet: {
            const qint64 count = le(stream, body + 6, 1);
            const qint64 need = version == biff8 ? 8 + textBytes(count, body + 7) : 7 + count;
            if (need > length)
                return false;
            break;
        }
        default:
            break;
        }
        at = body + length;
    }
    return true;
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
    const qint64 sectorSize = qint64(1) << shift;
    // Sector n follows the header at (n + 1) * sectorSize; a last sector cut
    // short counts, its missing bytes read as zeros.
    const qint64 sectors = (d.size() + sectorSize - 1) / sectorSize - 1;
    const auto offset = [&](quint32 sector) { return (qint64(sector) + 1) * sectorSize; };
    const qint64 perSector = sectorSize / 4;

    // The sectors holding the allocation table: 109 in the header, the rest
    // in a chain of further sectors.
    const quint32 fatSectors = le(d, 0x2C, 4);
    if (fatSectors == 0 || fatSectors > quint32(sectors))
        return damaged;
    QList<quint32> fatAt;
    for (int i = 0; i < headerDifatEntries && quint32(fatAt.size()) < fatSectors; ++i)
        fatAt << le(d, 0x4C + 4 * i, 4);
    quint32 difat = le(d, 0x44, 4);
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
    QByteArray entries;
    quint32 dir = le(d, 0x30, 4);
    for (qint64 steps = 0; dir != endOfChain; ++steps) {
        if (dir >= quint32(sectors) || dir >= quint32(fat.size()) || steps > sectors)
            return damaged;
        for (qint64 e = 0; e < sectorSize / entrySize; ++e) {
            if (le(d, offset(dir) + e * entrySize + nameField, 2) > quint32(nameField))
                return damaged;
        }
        entries += d.mid(offset(dir), sectorSize);
        dir = fat.at(dir);
    }

    // The workbook stream, where it can be read: in sectors of its own, or,
    // when smaller than the cutoff, in the mini stream held by the root entry.
    const auto entryName = [&](qint64 e) {
        // Never more than the name's field, whatever the entry claims.
        const qint64 bytes = std::clamp<qint64>(
            qint64(le(entries, e * entrySize + nameField, 2)) - 2, 0, nameField - 2);
        QString name = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(entries.constData() + e * entrySize), bytes / 2);
        // FreeXL reads a name up to its NUL, whatever length the entry gives.
        const qsizetype nul = name.indexOf(QChar(u'\0'));
        if (nul >= 0)
            name.truncate(nul);
        return name;
    };
    const qint64 entryCount = entries.size() / entrySize;
    // FreeXL allocates a stream's claimed size before reading it, the root
    // entry's whatever type it claims; no stream is larger than the file
    // holding it, and other entries hold none.
    for (qint64 e = 0; e < entryCount; ++e) {
        if (qint64(le(entries, e * entrySize + 120, 4)) > d.size())
            return damaged;
    }
    for (qint64 e = 0; e < entryCount; ++e) {
        const QString name = entryName(e);
        if (name != QLatin1String("Workbook") && name != QLatin1String("Book"))
            continue;
        const quint32 start = le(entries, e * entrySize + 116, 4);
        const qint64 size = le(entries, e * entrySize + 120, 4);
        QByteArray stream;
        if (size >= qint64(le(d, 0x38, 4))) {
            stream = chain(d, fat, start, size, sectorSize, offset);
        } else {
            const QByteArray root
                = chain(d, fat, le(entries, 116, 4), le(entries, 120, 4), sectorSize, offset);
            QList<quint32> miniFat;
            quint32 s = le(d, 0x3C, 4);
            for (qint64 steps = 0; s != endOfChain && s < quint32(sectors) && steps <= sectors;
                 ++steps) {
                for (qint64 i = 0; i < perSector; ++i)
                    miniFat << le(d, offset(s) + 4 * i, 4);
                s = s < quint32(fat.size()) ? fat.at(s) : endOfChain;
            }
            const qint64 miniSize = qint64(1) << 6;
            stream = chain(root, miniFat, start, size, miniSize,
                           [&](quint32 n) { return qint64(n) * miniSize; });
        }
        // A chain that breaks off is damage too: FreeXL reads on regardless.
        if ((size > 0 && stream.isEmpty()) || !recordsFreeXLCanRead(stream))
            return damaged;
    }
    return QString();
}

} // namespace CompoundFile
