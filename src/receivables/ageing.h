#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TGlobal;
class Tdbhouse;

// How receivables are aged: the buckets of days and the date a contract's
// age counts from, kept in the settings' section "Receivables".
struct AgeingSettings
{
    enum class From { Signing, Delivery };

    // Upper ends of the buckets but the last, ascending: 0-30, 31-60, 61-90,
    // 91-180 and over 180 days.
    QList<int> edges { 30, 60, 90, 180 };
    From from = From::Signing;
    // Days after the delivery date before an owing contract counts as overdue.
    int graceDays = 0;

    // The settings' values; a value that makes no sense gives its default.
    static AgeingSettings fromSettings(const TGlobal *settings);
    // "30,60,90,180": whole numbers above 0, each larger than the one before;
    // nothing for any other text.
    static std::optional<QList<int>> parseEdges(const QString &text);

    int bucketCount() const { return int(edges.size()) + 1; }
    // The bucket of an age in days; ages below 0 (a date after the day aged
    // to) fall in the first.
    int bucketOf(int days) const;
    // "0-30天", "31-60天", ..., "180天以上".
    QStringList bucketTitles() const;
    // The column the ages count from.
    QString fromColumn() const;
};

// Conditions of the ageing list.
struct AgeingFilter
{
    QString buyer; // part of the buyer's name
    std::optional<QDate> from; // signing date range
    std::optional<QDate> to;
    // As of this day: only receipts dated on or before it count, contracts
    // signed after it are left out, and ages count to it. Without it every
    // receipt counts and ages count to today.
    std::optional<QDate> cutoff;
};

// One buyer's receivables, or the total of all buyers.
struct AgeingRow
{
    QString buyer;
    double owed = 0; // what the contracts owing something owe: the buckets' sum
    QList<double> buckets; // owed amounts by age
    // What overpaid contracts were paid beyond their total: a credit of the
    // buyer's, shown on its own and not set off against what is owed.
    double credit = 0;
    int contracts = 0; // contracts owing something
};

struct AgeingResult
{
    QDate asOf; // the day ages count to
    QList<AgeingRow> rows; // one per buyer that owes or holds a credit, by name
    AgeingRow total;
};

namespace Ageing {

// The buyers' order of a result: by name as the lists sort names, or as
// the rows came, for a reader that ranks them itself and spares the
// database the name order of every owing contract.
enum class Order { ByName, AsRead };

// The receivables by buyer and age. A contract owes its stored owed amount
// (wfkje, as "合同应收款查询统计" counts it) and, as of a cut-off day, the
// receipts dated after that day on top: its total less the receipts up to
// the day. Sums are exact decimals. Reads the state the caller's snapshot
// shows; failures throw DbError.
AgeingResult read(Tdbhouse *db,
                  const AgeingFilter &filter,
                  const AgeingSettings &settings,
                  const QDate &today,
                  Order order = Order::ByName);

} // namespace Ageing
