/*
 * Leads from a figure or row to the task window behind it: open fetches the window by class name,
 * then the route fills in the conditions and, where it needs a fresh list, runs the query. The
 * fields are set before the query, and those a route has no value for are cleared, so that an
 * earlier entry does not narrow the list.
 */
#include "taskroutes.h"

#include "datefield.h"
#include "textformat.h"
#include "tformhtcx.h"
#include "tformhtskgl.h"
#include "tformmain.h"
#include "tformtqcx.h"
#include "tformyskcx.h"
#include "tformzlfx.h"
#include "windowcommand.h"

#include <QLineEdit>
#include <QTabWidget>

namespace TaskRoutes {

namespace {

// The cast gives null both when no window came back and when it is of another class, so the routes
// need to test only one pointer.
template<typename Window> Window *open(TFormmain *main, const QString &className)
{
    return qobject_cast<Window *>(main->openTask(className));
}

// A missing date becomes an empty text, which also wipes a date left in the field.
QString dateText(const std::optional<QDate> &d)
{
    return d ? TextFormat::date(*d) : QString();
}

} // namespace

bool contractsSigned(TFormmain *main, const QDate &from, const QDate &to)
{
    auto *w = open<TFormhtcx>(main, QStringLiteral("TFormhtcx"));
    if (!w)
        return false;
    w->customerField()->clear();
    w->numberField()->clear();
    w->fromField()->setText(TextFormat::date(from));
    w->toField()->setText(TextFormat::date(to));
    runCommand(w, [w] { w->runQuery(); });
    return true;
}

bool receipts(TFormmain *main, const QDate &from, const QDate &to)
{
    auto *w = open<TFormyskcx>(main, QStringLiteral("TFormyskcx"));
    if (!w)
        return false;
    // Pages count from 0, so this is the second one, the receipts.
    w->pages()->setCurrentIndex(1);
    w->receiptBuyerField()->clear();
    w->fromField()->setText(TextFormat::date(from));
    w->toField()->setText(TextFormat::date(to));
    w->queryReceipts();
    return true;
}

bool owed(TFormmain *main)
{
    auto *w = open<TFormyskcx>(main, QStringLiteral("TFormyskcx"));
    if (!w)
        return false;
    // Only the page is chosen; no condition is changed and no query is run from here.
    w->pages()->setCurrentIndex(0);
    return true;
}

bool ageing(TFormmain *main, const QString &buyer)
{
    auto *w = open<TFormzlfx>(main, QStringLiteral("TFormzlfx"));
    if (!w)
        return false;
    // Without a buyer the window is left as it opened: its buyer field is not cleared and no query
    // is started from here.
    if (!buyer.isEmpty()) {
        w->buyerField()->setText(buyer);
        w->runQuery();
    }
    return true;
}

bool deliveries(TFormmain *main)
{
    auto *w = open<Tformtqcx>(main, QStringLiteral("Tformtqcx"));
    if (!w)
        return false;
    runCommand(w, [w] { w->runQuery(); });
    return true;
}

bool buyerCollections(TFormmain *main, const QString &buyer, const AgeingFilter &filter)
{
    auto *w = open<TFormhtskgl>(main, QStringLiteral("TFormhtskgl"));
    if (!w)
        return false;
    w->buyerField()->setText(buyer);
    w->numberField()->clear();
    // Each end is filled in on its own: a filter with only a start date leaves the second field
    // empty.
    w->fromField()->setText(dateText(filter.from));
    w->toField()->setText(dateText(filter.to));
    runCommand(w, [w] { w->runQuery(); });
    return true;
}

} // namespace TaskRoutes
