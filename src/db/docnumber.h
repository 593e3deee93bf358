#pragma once

#include "dberror.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class Tdbhouse;

// Refusal to draw a number because the prefix has used up its sequence (the
// number ending in 99999 is stored). message() is the text for the operator.
class DocNumberExhausted : public DbError
{
public:
    using DbError::DbError;
};

// The numbers the system draws for its records: receipts (h_hkb.zddh),
// customers (h_khxxb.djh) and contracts' automatic numbers (h_htb.zddjh).
//
// A number is a prefix made from the client's date (and, for customers and
// contracts, the user id of the operator the caller names) followed by a
// five-digit sequence that
// starts at 00001 for each prefix:
//   receipt           "HK" + yymmdd + "001" + sequence
//   customer          "20" + yymmdd + user id + sequence
//   contract          "20" + yymmdd + user id + sequence
// The next number is one more than the greatest one stored with the same
// prefix. Drawing writes nothing; the unique keys on the three columns and
// insertWithNumber() keep numbers unique when clients draw at the same time.
class DocNumber
{
public:
    enum class Kind { Receipt, Customer, Contract };

    static constexpr int sequenceDigits = 5;
    static constexpr int lastSequence = 99999;
    // Attempts of insertWithNumber() before it gives up.
    static constexpr int maxAttempts = 30;

    // "收款单号", "客户编号" or "合同自动编号", as messages name the number.
    static QString kindName(Kind kind);
    // The statements numbering sends only to SQL Server (its savepoints), for
    // the tests that check them without a server.
    static QStringList sqlServerStatements();

    // The prefix for a date and user id (the receipt prefix has no user id).
    static QString prefix(Kind kind, const QDate &date, const QString &userId);

    // The next number after the greatest stored one with the prefix. The
    // sequence is the five digits that follow the prefix, whatever the user
    // id's length. Throws DocNumberExhausted after 99999, DbError when the
    // database fails.
    static QString next(Tdbhouse *db, Kind kind, const QDate &date, const QString &userId);
    // The same for today's date on this computer.
    static QString next(Tdbhouse *db, Kind kind, const QString &userId);

    static QString nextReceiptNumber(Tdbhouse *db) { return next(db, Kind::Receipt, QString()); }
    static QString nextCustomerNumber(Tdbhouse *db, const QString &userId)
    {
        return next(db, Kind::Customer, userId);
    }
    static QString nextContractNumber(Tdbhouse *db, const QString &userId)
    {
        return next(db, Kind::Contract, userId);
    }

    // Whether a record of the kind holds exactly this number.
    static bool isStored(Tdbhouse *db, Kind kind, const QString &number);

    // Stores a numbered record: calls insert with a number (proposed when
    // given, such as the number a window already shows, otherwise a freshly
    // drawn one for today and the user id; receipts ignore the user id).
    // When insert throws DbError and the number turns out to be stored
    // meanwhile (another client took it), that attempt is undone and the
    // next drawn number is tried, up to maxAttempts times. A failure with
    // the number free is tried once more (the record holding it may have been
    // deleted in between); failing again, it is undone and rethrown. Returns
    // the number stored.
    //
    // Each attempt can be undone on its own: inside the caller's open
    // Transaction it runs under a savepoint, so the transaction survives a
    // refused insert; outside one it runs in a transaction of its own. insert
    // must therefore not begin or end a transaction itself.
    using Insert = std::function<void(const QString &number)>;
    static QString insertWithNumber(Tdbhouse *db,
                                    Kind kind,
                                    const QString &userId,
                                    const Insert &insert,
                                    const QString &proposed = QString());
};
