#pragma once

#include "tglobal.h"

#include <QList>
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

    // The current row of a contract list (select * from h_htb): every loaded
    // column (ContractColumn) read as text into its field.
    static ContractFields fromRow(const Query &row);
};

// One column of a contract: the text of ContractFields it holds, how h_htb
// stores it, the title the contract list shows it under and the caption the
// report designer offers it under in the print row h_htbdy. all() is the one
// list of them: loading, the editor's fields, saving, the print row and the
// contract list follow it, each in its order. A new text column is a member
// of ContractFields, a line of the table in contractfields.cpp and, for the
// editor, its place on ContractForm.
struct ContractColumn
{
    enum class Kind {
        Text, // its field's text, stored as typed
        Number, // its field's text, a number stored as one
        Date, // its field's text, a date stored as a date-time; NULL when blank
        Choice, // its field's text, one of the stored texts of a choice
        Computed, // stored from other values by the save (nf, czy, wfkje, ...)
        PrintOnly, // no column of h_htb: only in the print row
    };

    QString name; // of the column in h_htb and in h_htbdy
    Kind kind = Kind::Text;
    // The field it holds: a member of ContractFields, or one of a goods line
    // (line 1 to 5). Neither for most computed and print-only columns.
    QString ContractFields::*field = nullptr;
    QString ContractLine::*lineField = nullptr;
    int line = 0;
    // Read back into its field when a stored contract is loaded. Where two
    // columns hold one field (jhts and tqts), one of them is.
    bool loaded = true;
    QString label; // names a number or date in the save's messages
    QString required; // the message when its field is empty; empty: optional
    QString listTitle; // in the contract list; empty: not listed
    QString printCaption; // in the print row; empty: not printed
    // The settings text a blank contract starts with, which every save keeps
    // for the next one.
    QString TGlobal::*setting = nullptr;
    QString customerColumn; // of h_khxxb: what a chosen buyer fills in

    bool hasField() const { return field || lineField; }
    bool isStored() const { return kind != Kind::PrintOnly; }
    // The text of its field; a column without one has none.
    const QString &text(const ContractFields &f) const;
    QString &text(ContractFields &f) const;

    // Every column in the order of h_htb's insert, the columns of the print
    // row alone among them where the print row has them.
    static const QList<ContractColumn> &all();
};
