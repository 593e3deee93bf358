#pragma once

#include "homefigures.h"

#include <QWidget>

class AgeingBar;
class HomeReader;
class QChartView;
class QLabel;
class QPushButton;
class TFormmain;

// The home screen "工作台": today's figures, each leading to the window that
// lists them, what is owed by age, and two charts. It fills the main
// window's work area whenever no task window is open, and reads its figures
// again each time it shows.
class TFormgzt : public QWidget
{
    Q_OBJECT

public:
    explicit TFormgzt(TFormmain *main, QWidget *parent = nullptr);

    // Starts reading the figures again (in one read snapshot, on a thread
    // and connection of their own) when an operator is logged in and a
    // database is open; otherwise shows none. Returns whether a read was
    // started; figuresShown() follows when its figures are shown.
    bool refresh();
    bool isReading() const;
    // Runs the event loop until the read under way has been shown (at most
    // timeoutMs); returns whether figures are shown.
    bool waitForFigures(int timeoutMs = 120000);
    const HomeFigures &figures() const { return m_figures; }
    bool hasFigures() const { return m_hasFigures; }

    // The figure tiles by name: "signed", "collected", "owed", "overdue",
    // "due". Clicking one opens the window that lists its rows.
    QPushButton *tile(const QString &name) const;
    AgeingBar *ageingBar() const { return m_ageing; }
    QChartView *monthChart() const { return m_monthChart; }
    QChartView *debtorChart() const { return m_debtorChart; }

    // The amount as the home screen writes it: "1,234,567.50".
    static QString money(double amount);

Q_SIGNALS:
    // The figures of a read, or its failure, are on the screen.
    void figuresShown();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void figuresRead(const HomeFigures &figures);
    void readFailed(const QString &message);
    QPushButton *makeTile(const QString &name, const QString &caption, const QString &tip);
    void setTile(const QString &name, const QString &value, const QString &detail);
    static void fitText(QLabel *label);
    void showFigures();
    void showCharts();

    TFormmain *m_main;
    HomeReader *m_reader;
    HomeFigures m_figures;
    bool m_hasFigures = false;
    QLabel *m_date;
    AgeingBar *m_ageing;
    QChartView *m_monthChart;
    QChartView *m_debtorChart;
};

// What is owed by age as one bar of coloured parts, each as long as its
// share, with the buckets' titles and amounts under it. A click leads to the
// ageing window.
class AgeingBar : public QWidget
{
    Q_OBJECT

public:
    explicit AgeingBar(QWidget *parent = nullptr);

    void setAmounts(const QStringList &titles, const QList<double> &amounts);
    QStringList titles() const { return m_titles; }
    QList<double> amounts() const { return m_amounts; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QStringList m_titles;
    QList<double> m_amounts;
};
