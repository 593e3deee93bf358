#pragma once

#include <QString>
#include <QStringList>

#include <array>

class Query;

// One goods line of a contract, as the editor's fields hold it.
struct ContractLine
{
    QString bdmc; // product name
    QString gg; // model
    QString dw; // unit
    QString sl; // quantity
    QString dj; // unit price
    QString je; // line amount

    bool operator==(const ContractLine &) const = default;
};

// A contract as the texts of the editor's fields: what saving stores and the
// list loads back. Numbers and dates stay texts until a save converts them.
struct ContractFields
{
    static constexpr int lineCount = 5;

    // Seller and header.
    QString cjmc; // seller
    QString cjdh; // seller's telephone
    QString cjcz; // seller's fax
    QString htbh; // contract number
    QString khmc; // buyer
    QString zddjh; // automatic number
    QString qddz; // place of signing
    QString qdrq; // date of signing
    QString jhrq; // delivery date, may be empty

    std::array<ContractLine, lineCount> lines;
    QString jhts; // days from the deposit to delivery (stored as jhts and tqts)
    QString zy; // note
    QString zje; // total amount
    QString zsl; // total quantity

    // Terms.
    QString bx; // warranty period
    QString jhfs; // way of delivery, one of deliveryWays()
    QString yffs; // who bears the freight, one of freightWays()
    QString djje; // deposit, for a stored contract the amount paid so far
    QString djsm; // text after the deposit amount
    QString qtyd; // other agreed terms, may hold line breaks
    QString bzsm; // first remark line
    QString bzsm2; // second remark line

    // Buyer's particulars under the signature.
    QString khmc2;
    QString khdz;
    QString frdb;
    QString wtdlr;
    QString khdh;
    QString khcz;
    QString khyh;
    QString khkh;
    QString khyzbm;

    bool operator==(const ContractFields &) const = default;

    // The stored texts of the delivery and freight choices, in the order the
    // editor offers them.
    static const QStringList &deliveryWays();
    static const QStringList &freightWays();

    // The current row of a contract list (select * from h_htb), each column
    // read as text.
    static ContractFields fromRow(const Query &row);
};
