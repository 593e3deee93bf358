#pragma once

#include "ageing.h"

#include <QDate>
#include <QString>

class TFormmain;

// Opens a task window of the main window on the rows a figure or a row of
// another window stands for: the window's conditions are filled in and its
// list read. Each returns whether the window opened.
namespace TaskRoutes {

// The contract list with the signing dates from..to.
bool contractsSigned(TFormmain *main, const QDate &from, const QDate &to);
// The receipts by buyer (应收款查询统计, second page) dated from..to.
bool receipts(TFormmain *main, const QDate &from, const QDate &to);
// What the buyers owe (应收款查询统计, first page).
bool owed(TFormmain *main);
// The ageing list, for one buyer when buyer is not empty.
bool ageing(TFormmain *main, const QString &buyer = QString());
// The delivery query with its stored number of days.
bool deliveries(TFormmain *main);
// The collections window on the buyer's contracts, within the signing dates
// of the filter (all dates when it has none).
bool buyerCollections(TFormmain *main, const QString &buyer, const AgeingFilter &filter);

} // namespace TaskRoutes
