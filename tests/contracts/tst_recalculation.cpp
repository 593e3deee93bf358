/*
 * Feeds contracts written as short strings to Recalculation::run and compares the texts it leaves
 * in the fields. The helper contract builds the fields from such a string, and amounts joins the
 * line amounts back into one. Together the tests pin down the order of the run: empty fields
 * become 0, then the line amounts are written from the top, then the quantity total, then the
 * amount total. A run that stops part way returns false and keeps what the earlier steps wrote.
 */
#include "contractfields.h"
#include "recalculation.h"

#include <QTest>

// The running computation of line amounts and totals on the texts of the
// fields.
class TestRecalculation : public QObject
{
    Q_OBJECT

    // Lines as "quantity*price" pairs separated by blanks; "-" leaves a line
    // untouched (empty).
    static ContractFields contract(const QString &buyer, const QString &lines)
    {
        ContractFields f;
        f.khmc = buyer;
        const QStringList parts = lines.split(u' ', Qt::SkipEmptyParts);
        // The position of a part is the index of its line, so there may be no more parts than
        // f.lines has entries. That is also why an untouched line needs its "-": leaving it out
        // would move the later pairs up.
        for (int n = 0; n < parts.size(); ++n) {
            if (parts[n] == QLatin1String("-"))
                continue;
            // Either side of the star may be empty: "2*" gives a quantity without a price, "*7" a
            // price without a quantity. A negative quantity such as "-2*10" is not taken for the
            // "-" mark, since the whole part is compared.
            const int star = parts[n].indexOf(u'*');
            f.lines[n].sl = parts[n].left(star);
            f.lines[n].dj = parts[n].mid(star + 1);
        }
        return f;
    }

    static QString amounts(const ContractFields &f)
    {
        // An empty amount shows up as two blanks in a row, so "10  7 7 7" means 10, empty, 7, 7,
        // 7.
        QStringList a;
        for (const ContractLine &l : f.lines)
            a << l.je;
        return a.join(u' ');
    }

private Q_SLOTS:
    void compute_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("amounts");
        QTest::addColumn<QString>("zsl");
        QTest::addColumn<QString>("zje");
        QTest::newRow("no rounding to cents") << "3*3.333"
                                              << "9.999 0 0 0 0"
                                              << "3"
                                              << "9.999";
        // In doubles 3*1.1 comes out as 3.3000000000000003; the text must still read 3.3.
        QTest::newRow("binary fractions hidden") << "3*1.1 2*0.5"
                                                 << "3.3 1 0 0 0"
                                                 << "5"
                                                 << "4.3";
        // Here it is the sum that is inexact: 0.1+0.2 is 0.30000000000000004 and must read 0.3.
        QTest::newRow("fifteen digits") << "1*0.1 1*0.2"
                                        << "0.1 0.2 0 0 0"
                                        << "2"
                                        << "0.3";
        // The quantities count as 0, 2, 0, 0 and 1.5, which makes 3.5; only the last line has both
        // factors, so the total is 1.5*4 = 6.
        QTest::newRow("cleared fields count as 0") << "- 2* *7 - 1.5*4"
                                                   << "0 0 0 0 6"
                                                   << "3.5"
                                                   << "6";
        QTest::newRow("negative and exponent") << "-2*10 1e2*0.25"
                                               << "-20 25 0 0 0"
                                               << "98"
                                               << "5";
    }
    void compute()
    {
        QFETCH(QString, lines);
        QFETCH(QString, amounts);
        QFETCH(QString, zsl);
        QFETCH(QString, zje);
        ContractFields f = contract(QStringLiteral("买方"), lines);
        QVERIFY(Recalculation::run(f));
        // The class name is needed because the local string amounts hides the function.
        QCOMPARE(TestRecalculation::amounts(f), amounts);
        QCOMPARE(f.zsl, zsl);
        QCOMPARE(f.zje, zje);
        // This field was empty before the run and is filled with 0, like the empty quantities and
        // prices checked below.
        QCOMPARE(f.djje, QStringLiteral("0"));
        for (const ContractLine &l : f.lines) {
            QVERIFY(!l.sl.isEmpty());
            QVERIFY(!l.dj.isEmpty());
        }
    }

    void withoutBuyerNothingChanges()
    {
        ContractFields f = contract(QString(), QStringLiteral("3*3"));
        // The whole structure is compared, so even the empty fields must not have been filled with
        // 0.
        const ContractFields before = f;
        QVERIFY(!Recalculation::run(f));
        QCOMPARE(f, before);
    }

    // A field that is no number stops the run there; what was written before
    // stays.
    void stopsSilentlyAtANonNumber()
    {
        ContractFields f = contract(QStringLiteral("买方"), QStringLiteral("2*5 3*x 4*4"));
        // The 99 differs from the 16 that 4*4 would give, so it shows that the lines after the
        // faulty one are not computed.
        f.lines[2].je = QStringLiteral("99");
        f.zje = QStringLiteral("123");
        QVERIFY(!Recalculation::run(f));
        QCOMPARE(f.lines[0].je, QStringLiteral("10"));
        QCOMPARE(f.lines[2].je, QStringLiteral("99"));
        QCOMPARE(f.zje, QStringLiteral("123"));
        QCOMPARE(f.lines[4].sl, QStringLiteral("0")); // the empty ones were filled first
        // This is the 0 put into an empty field, not a sum; the quantities 2, 3 and 4 would have
        // made 9.
        QCOMPARE(f.zsl, QStringLiteral("0"));
    }

    // A product or a sum beyond the range of numbers empties what it would
    // have written and the total, so that no earlier value stays on show.
    void overflowEmptiesAmountAndTotal_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("amounts");
        QTest::addColumn<QString>("zsl");
        // The product would be 1e600, above the double limit of about 1.8e308. The second amount
        // is emptied, the three after it keep their old 7, and the quantity total keeps its old 5
        // because the run never gets that far.
        QTest::newRow("line amount") << "2*5 1e300*1e300"
                                     << "10  7 7 7"
                                     << "5";
        // Both amounts fit, but their sum of 3.4e308 does not. The quantity total is written
        // before that, so it already reads 2.
        QTest::newRow("total amount") << "1*1.7e308 1*1.7e308"
                                      << "1.7E308 1.7E308 0 0 0"
                                      << "2";
        // The prices of 0 keep the amounts harmless while the quantities add up to 3.4e308. The
        // amount total would be 0, yet it is emptied too.
        QTest::newRow("total quantity") << "1.7e308*0 1.7e308*0"
                                        << "0 0 0 0 0"
                                        << "";
    }
    void overflowEmptiesAmountAndTotal()
    {
        QFETCH(QString, lines);
        QFETCH(QString, amounts);
        QFETCH(QString, zsl);
        ContractFields f = contract(QStringLiteral("买方"), lines);
        // What the fields showed before the last change.
        for (ContractLine &l : f.lines)
            l.je = QStringLiteral("7");
        f.zje = QStringLiteral("1234");
        f.zsl = QStringLiteral("5");
        QVERIFY(!Recalculation::run(f));
        QCOMPARE(TestRecalculation::amounts(f), amounts);
        QCOMPARE(f.zsl, zsl);
        QCOMPARE(f.zje, QString());
    }

    // The total is the sum of the amounts as computed, and replaces a typed
    // total.
    void typedTotalIsReplaced()
    {
        ContractFields f = contract(QStringLiteral("买方"), QStringLiteral("2*5"));
        f.zje = QStringLiteral("8");
        // A value already present here survives the run; compute shows the other case, where an
        // empty one becomes 0.
        f.djje = QStringLiteral("3");
        QVERIFY(Recalculation::run(f));
        QCOMPARE(f.zje, QStringLiteral("10"));
        QCOMPARE(f.djje, QStringLiteral("3"));
    }
};

// The guiless main creates a QCoreApplication, which is enough here since the tests touch only
// plain field texts and no widgets.
QTEST_GUILESS_MAIN(TestRecalculation)
#include "tst_recalculation.moc"
