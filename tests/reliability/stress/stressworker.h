#pragma once

#include <QHash>
#include <QRandomGenerator>
#include <QStringList>
#include <QTextStream>

class TGlobal;
class Tdbhouse;

// One client of the concurrency test: runs the commands of the windows
// through the same store functions, picked at random, and writes one line per
// outcome to out:
//   receipt <sddh> <zddh> <htbh> <amount>  a receipt stored
//   deleted <zddh>                     a receipt deleted
//   contract <htbh> <zddjh>            a contract stored
//   customer <djh> <khmc>              a customer stored
//   lost <kind> <message>              a collision lost, with the system's message
//   failed <kind> <message>            any other failure, with its message
//   summary <kind> ok=<n> lost=<n> failed=<n>
// Fields are separated by tabs.
class StressWorker
{
public:
    enum Kind { Receipt, Delete, Contract, Customer, Import, KindCount };

    StressWorker(
        Tdbhouse *db, TGlobal *settings, int id, const QStringList &contracts, QTextStream &out);

    // One command of a kind picked at random.
    void step();
    void writeSummary();

    static QString kindName(int kind);

private:
    void recordReceipt();
    void deleteReceipt();
    void saveContract();
    void addCustomer();
    void importGoods();

    void ok(int kind) { ++m_ok[kind]; }
    void lost(int kind, const QString &message);
    void failed(int kind, const QString &message);
    void line(const QStringList &fields);

    Tdbhouse *m_db;
    TGlobal *m_settings;
    int m_id;
    QStringList m_contracts;
    QTextStream &m_out;
    QRandomGenerator m_random;
    int m_contractAttempt = 0;
    int m_customers = 0;
    int m_receipts = 0;
    int m_ok[KindCount] = {};
    int m_lost[KindCount] = {};
    int m_failed[KindCount] = {};
};
