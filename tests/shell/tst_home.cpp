#include "../receivables/fixture.h"
#include "homefigures.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tableslock.h"
#include "tdbhouse.h"
#include "tformgzt.h"
#include "tformmain.h"
#include "tglobal.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

// The home screen's figures on a fixed day, worked out by hand, on every
// backend; and the home screen in the main window.
//
// Day D is 2024-06-15, grace 5 days, the delivery query's 10 days.
//   H1 甲 1000 signed 2024-06-01, delivery D-6 (06-09), 300 received 06-03   owes 700, overdue
//   H2 甲  400 signed 2024-06-30, delivery D-5 (06-10)                       owes 400, within grace
//   H3 乙  800 signed 2024-05-31, delivery D-30, 800 received 06-14 18:00    paid off
//   H4 乙  900 signed 2023-07-01, delivery D+10 (06-25), 100 received 2023-07-05
//   H5 丙  250 signed 2023-06-30 (before the twelve months), delivery D+11
//   H6 丙  120 signed 2024-07-01 (next month), no delivery date
class TestHome : public QObject, private ReceivablesFixture
{
    Q_OBJECT

    const QDate today { 2024, 6, 15 };
    const QString jia = QStringLiteral("北京甲方贸易有限公司");
    const QString yi = QStringLiteral("上海乙方机电有限公司");
    const QString bing = QStringLiteral("南京丙方五金厂");

    QTemporaryDir m_dir;
    std::unique_ptr<TGlobal> m_settings;
    std::unique_ptr<ScriptedPrompter> m_prompter;

    void contract(const QString &htbh,
                  const QString &buyer,
                  double zje,
                  double paid,
                  const QDate &signedOn,
                  const QDate &deliveryOn)
    {
        addContract(htbh, buyer, zje, paid, signedOn);
        if (deliveryOn.isValid())
            exec(QStringLiteral("update h_htb set jhrq= :jhrq where htbh= :htbh"),
                 { { QStringLiteral("jhrq"), QDateTime(deliveryOn, QTime(0, 0)) },
                   { QStringLiteral("htbh"), htbh } });
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_settings = std::make_unique<TGlobal>(m_dir.filePath(QStringLiteral("hetong.ini")));
    }

    void init()
    {
        QVERIFY(openDatabase());
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_settings->overdueGraceDays = QStringLiteral("5");
        m_settings->strtqtsr = QStringLiteral("10");
        contract(QStringLiteral("H1"), jia, 1000, 300, QDate(2024, 6, 1), today.addDays(-6));
        contract(QStringLiteral("H2"), jia, 400, 0, QDate(2024, 6, 30), today.addDays(-5));
        contract(QStringLiteral("H3"), yi, 800, 800, QDate(2024, 5, 31), today.addDays(-30));
        contract(QStringLiteral("H4"), yi, 900, 100, QDate(2023, 7, 1), today.addDays(10));
        contract(QStringLiteral("H5"), bing, 250, 0, QDate(2023, 6, 30), today.addDays(11));
        contract(QStringLiteral("H6"), bing, 120, 0, QDate(2024, 7, 1), QDate());
        addReceipt(QStringLiteral("R1"), QStringLiteral("H1"), jia, 300,
                   QDateTime(QDate(2024, 6, 3), QTime(0, 0)));
        addReceipt(QStringLiteral("R2"), QStringLiteral("H3"), yi, 800,
                   QDateTime(QDate(2024, 6, 14), QTime(18, 0)));
        addReceipt(QStringLiteral("R3"), QStringLiteral("H4"), yi, 100,
                   QDateTime(QDate(2023, 7, 5), QTime(0, 0)));
    }
    void cleanup()
    {
        m_prompter.reset();
        closeDatabase();
    }

    void figures()
    {
        const HomeFigures f = HomeFigures::read(db.get(), today, m_settings.get());
        QCOMPARE(f.signedCount, 2); // H1, H2
        QCOMPARE(f.signedAmount, 1400.0);
        QCOMPARE(f.receiptCount, 2); // R1, R2
        QCOMPARE(f.collected, 1100.0);
        // 700 + 400 + 800 + 250 + 120, as 应收款查询统计 counts it.
        QCOMPARE(f.owingCount, 5);
        QCOMPARE(f.owed, 2270.0);
        QCOMPARE(f.graceDays, 5);
        QCOMPARE(f.overdueCount, 1);
        QCOMPARE(f.overdueAmount, 700.0);
        // Delivery on or before 06-25: H1, H2, H3 and H4.
        QCOMPARE(f.dueDays, 10);
        QCOMPARE(f.dueCount, 4);
        QCOMPARE(f.dueAmount, 3100.0);

        QCOMPARE(f.months.size(), 12);
        QCOMPARE(f.months.first().first, QDate(2023, 7, 1));
        QCOMPARE(f.months.first().signedAmount, 900.0);
        QCOMPARE(f.months.first().collected, 100.0);
        QCOMPARE(f.months.at(10).signedAmount, 800.0); // May
        QCOMPARE(f.months.last().first, QDate(2024, 6, 1));
        QCOMPARE(f.months.last().signedAmount, 1400.0);
        QCOMPARE(f.months.last().collected, 1100.0);

        // Ages from the signing date to D: H1 14, H2 -15, H4 350, H5 351, H6 -16.
        QCOMPARE(f.ageing, QList<double>({ 1220, 0, 0, 0, 1050 }));
        QCOMPARE(f.topDebtors,
                 (QList<QPair<QString, double>> { { jia, 1100 }, { yi, 800 }, { bing, 370 } }));
    }

    // Buyers owing the same are listed in the name order, whatever order the
    // database hands their contracts over in.
    void equalDebtsInNameOrder()
    {
        const QString cheng = QStringLiteral("成都丁方电器公司");
        const QString an = QStringLiteral("安徽戊方建材公司");
        contract(QStringLiteral("H7"), cheng, 370, 0, QDate(2024, 6, 2), QDate());
        contract(QStringLiteral("H8"), an, 370, 0, QDate(2024, 6, 3), QDate());
        const HomeFigures f = HomeFigures::read(db.get(), today, m_settings.get());
        QCOMPARE(f.topDebtors,
                 (QList<QPair<QString, double>> {
                     { jia, 1100 }, { yi, 800 }, { an, 370 }, { cheng, 370 }, { bing, 370 } }));
    }

    // Grace and the delivery query's days come from the settings.
    void settingsChangeFigures_data()
    {
        QTest::addColumn<QString>("grace");
        QTest::addColumn<QString>("days");
        QTest::addColumn<int>("overdue");
        QTest::addColumn<int>("due");
        QTest::newRow("no grace") << "0"
                                  << "0" << 2 << 3;
        QTest::newRow("long grace") << "6"
                                    << "11" << 0 << 5;
        QTest::newRow("nonsense counts as none") << "abc"
                                                 << "x" << 2 << 3;
    }
    void settingsChangeFigures()
    {
        QFETCH(QString, grace);
        QFETCH(QString, days);
        QFETCH(int, overdue);
        QFETCH(int, due);
        m_settings->overdueGraceDays = grace;
        m_settings->strtqtsr = days;
        const HomeFigures f = HomeFigures::read(db.get(), today, m_settings.get());
        QCOMPARE(f.overdueCount, overdue);
        QCOMPARE(f.dueCount, due);
    }

    // The figures are read on a connection of their own: while another
    // session keeps the contracts locked the window stays responsive, the
    // figures come once the lock is gone, and a window closed meanwhile
    // stops its read instead of waiting for the lock.
    void readsBesideTheWindow_data()
    {
        QTest::addColumn<bool>("closeWhileBlocked");
        QTest::newRow("lock released") << false;
        QTest::newRow("window closed") << true;
    }
    void readsBesideTheWindow()
    {
        QFETCH(bool, closeWhileBlocked);
        if (db->backend() != Backend::Postgres)
            QSKIP("an SQLite reader is never blocked by a lock");
        TablesLock lock(db->settings(), QStringLiteral("h_htb"));

        session().loginOk = true;
        auto main = std::make_unique<TFormmain>(nullptr, m_settings.get(), db.get());
        main->setLoginOnShow(false);
        main->show();
        QVERIFY(main->home()->refresh());
        QVERIFY(main->home()->isReading());
        QTest::qWait(300);
        QVERIFY(main->home()->isReading());
        QVERIFY(!main->home()->hasFigures());

        if (closeWhileBlocked) {
            main.reset();
            QVERIFY(!lock.forced());
        } else {
            QVERIFY(lock.release());
            QVERIFY(main->home()->waitForFigures());
            QCOMPARE(main->home()->figures().owed, 2270.0);
        }
        session() = Session();
    }

    // The ageing bar says "没有欠款" only once the figures say so: before
    // they are read it stays empty.
    void ageingBarBeforeFigures_data()
    {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<bool>("blank");
        QTest::newRow("not read yet") << QList<double>() << true;
        QTest::newRow("nothing owed") << QList<double> { 0, 0, 0, 0, 0 } << false;
        QTest::newRow("owed") << QList<double> { 10, 0, 5, 0, 0 } << false;
    }
    void ageingBarBeforeFigures()
    {
        QFETCH(QList<double>, amounts);
        QFETCH(bool, blank);
        AgeingBar bar;
        bar.resize(600, bar.sizeHint().height());
        bar.setAmounts(AgeingSettings().bucketTitles(), amounts);
        const QImage image = bar.grab().toImage();
        // Inside the bar's frame (24 pixels high).
        QSet<QRgb> colours;
        for (int y = 2; y < 22; ++y) {
            for (int x = 2; x < bar.width() - 2; ++x)
                colours.insert(image.pixel(x, y));
        }
        QCOMPARE(colours.size() == 1, blank);
    }

    // Amounts of a large business on a 1024-wide screen: every tile's text
    // is drawn whole (smaller when it must be), never cut.
    void largeAmountsFit()
    {
        contract(QStringLiteral("H9"), jia, 987654321098.76, 0, QDate(2024, 6, 2),
                 today.addDays(-20));
        session().loginOk = true;
        TFormmain main(nullptr, m_settings.get(), db.get());
        main.setLoginOnShow(false);
        main.resize(1024, 740);
        main.show();
        QVERIFY(main.home()->refresh());
        QVERIFY(main.home()->waitForFigures());
        QCoreApplication::processEvents();
        QVERIFY(main.home()
                    ->tile(QStringLiteral("owed"))
                    ->findChild<QLabel *>(QStringLiteral("value"))
                    ->text()
                    .startsWith(QStringLiteral("987,654,")));
        for (const char *name : { "signed", "collected", "owed", "overdue", "due" }) {
            for (const char *part : { "value", "detail" }) {
                const QLabel *label = main.home()
                                          ->tile(QString::fromLatin1(name))
                                          ->findChild<QLabel *>(QString::fromLatin1(part));
                QVERIFY2(
                    label->fontMetrics().horizontalAdvance(label->text())
                        <= label->contentsRect().width(),
                    qPrintable(QStringLiteral("%1 %2: %3")
                                   .arg(QLatin1String(name), QLatin1String(part), label->text())));
            }
        }
        session() = Session();
    }

    // The home screen fills the work area while no task window is open,
    // and shows figures once an operator is logged in.
    void inTheMainWindow()
    {
        session() = Session();
        TFormmain main(nullptr, m_settings.get(), db.get());
        main.setLoginOnShow(false);
        main.resize(1200, 800);
        main.show();
        QVERIFY(main.isHomeShown());
        QVERIFY(!main.home()->hasFigures());
        QCOMPARE(main.home()
                     ->tile(QStringLiteral("owed"))
                     ->findChild<QLabel *>(QStringLiteral("value"))
                     ->text(),
                 QStringLiteral("—"));

        session().loginOk = true;
        QVERIFY(main.home()->refresh());
        QVERIFY(main.home()->waitForFigures());
        QCOMPARE(main.home()->figures().owed, 2270.0);
        QCOMPARE(main.home()
                     ->tile(QStringLiteral("owed"))
                     ->findChild<QLabel *>(QStringLiteral("value"))
                     ->text(),
                 QStringLiteral("2,270.00"));

        QVERIFY(main.openTask(QStringLiteral("TFormzlfx")));
        QVERIFY(!main.isHomeShown());
        main.openWindows().first()->close();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        QVERIFY(main.isHomeShown());

        // "工作台" closes the open window.
        QVERIFY(main.openTask(QStringLiteral("TFormyskcx")));
        main.findChild<QAction *>(QStringLiteral("actHome"))->trigger();
        QVERIFY(main.isHomeShown());
        QVERIFY(main.openWindows().isEmpty());
        session() = Session();
    }
};

HETONG_DB_TEST_MAIN(TestHome)

#include "tst_home.moc"
