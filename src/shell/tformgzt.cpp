/*
 * Draws the home page: five figure tiles, an ageing bar and two charts, each leading to the window
 * behind its numbers. Showing the page or pressing 刷新 calls refresh(), which hands a request to
 * HomeReader; the reader answers through figuresRead() or readFailed(). Both store the outcome in
 * m_hasFigures and m_figures and call showFigures(), the one place that fills the tiles, the bar
 * and the charts. While m_hasFigures is false, m_figures may hold old values and must not be
 * shown, so the drawing code tests the flag first.
 */
#include "tformgzt.h"

#include "homereader.h"
#include "session.h"
#include "taskroutes.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "tformmain.h"
#include "tglobal.h"
#include "windowcommand.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QEventLoop>
#include <QFontMetrics>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSqlError>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <utility>

namespace {

// One colour per ageing bucket, running from green to dark red. The bar and its legend both take
// them by bucket index, so the order here decides which colour a bucket gets in both.
const QColor ageColours[]
    = { QColor(0x4c, 0x9a, 0x6a), QColor(0xa8, 0xc6, 0x4e), QColor(0xf0, 0xc0, 0x40),
        QColor(0xe8, 0x85, 0x3a), QColor(0xc8, 0x3c, 0x3c), QColor(0x8a, 0x24, 0x4a) };

// Buckets beyond the table share its last colour: with six colours, bucket 7 is drawn with index
// 5. The bucket must not be negative, as only the upper end is limited.
QColor ageColour(int bucket)
{
    const int n = int(std::size(ageColours));
    return ageColours[qMin(bucket, n - 1)];
}

QString countText(int count, const QString &unit)
{
    return QStringLiteral("%1 %2").arg(count).arg(unit);
}

// A name cut to the room of a chart's axis.
QString shortName(const QString &name)
{
    // The ellipsis counts towards the limit: a name of 12 characters becomes its first 9 and the
    // ellipsis, 10 in all, while a name of exactly 10 stays whole.
    constexpr int most = 10;
    return name.size() <= most ? name : name.left(most - 1) + QStringLiteral("…");
}

// The chart is returned without an owner. The caller passes it to a QChartView, which takes it
// over.
QChart *plainChart(const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    QFont font = chart->titleFont();
    font.setBold(true);
    chart->setTitleFont(font);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

// As many decimals as tell the axis's ticks apart: whole 万元 on large
// amounts, tenths or hundredths on small ones.
void setLabelDecimals(QValueAxis *axis)
{
    // The distance between two ticks decides the format. An axis from 0 to 2 with 5 ticks has a
    // step of 0.5 and gets one decimal; with none, neighbouring ticks could show the same number.
    // The lower limit of 1 avoids a division by zero on an axis with a single tick. Call this
    // after applyNiceNumbers(), which changes both the range and the tick count.
    const double step = (axis->max() - axis->min()) / std::max(1, axis->tickCount() - 1);
    const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + u'f');
}

} // namespace

TFormgzt::TFormgzt(TFormmain *main, QWidget *parent)
    : QWidget(parent)
    , m_main(main)
    , m_reader(new HomeReader(this))
    , m_date(new QLabel)
    , m_ageing(new AgeingBar)
    , m_monthChart(new QChartView)
    , m_debtorChart(new QChartView)
{
    // The style sheet below selects the page by this name, so the two must change together.
    setObjectName(QStringLiteral("TFormgzt"));
    connect(m_reader, &HomeReader::figuresRead, this, &TFormgzt::figuresRead);
    connect(m_reader, &HomeReader::readFailed, this, &TFormgzt::readFailed);
    setWindowTitle(QStringLiteral("工作台"));
    // A subclass of QWidget does not paint a style sheet background by itself; this attribute
    // makes it do so. The ageing box needs it for the same reason.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "#TFormgzt { background: #eef2f7; }"
        "#homeTitle { font-size: 15pt; font-weight: bold; color: #2f5f98; }"
        "QPushButton[tile=\"true\"] { background: white; border: 1px solid #b6c6da;"
        " border-radius: 4px; text-align: left; }"
        "QPushButton[tile=\"true\"]:hover { background: #fff6d5; border-color: #e0b84c; }"
        "QPushButton[tile=\"true\"]:pressed { background: #f2dc94; }"
        "QLabel[part=\"caption\"] { color: #555; }"
        "QLabel[part=\"value\"] { color: #1d3c63; }"
        "QLabel[part=\"detail\"] { color: #666; }"
        "#ageingBox { background: white; border: 1px solid #b6c6da; border-radius: 4px; }"));

    auto *title = new QLabel(QStringLiteral("工作台"));
    title->setObjectName(QStringLiteral("homeTitle"));
    auto *refresh = new QPushButton(QStringLiteral("刷新"));
    refresh->setObjectName(QStringLiteral("refresh"));
    connect(refresh, &QPushButton::clicked, this, &TFormgzt::refresh);
    auto *head = new QHBoxLayout;
    head->addWidget(title);
    head->addSpacing(16);
    head->addWidget(m_date);
    head->addStretch();
    head->addWidget(refresh);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    tiles->addWidget(makeTile(QStringLiteral("signed"), QStringLiteral("本月签订合同"),
                              QStringLiteral("查看本月签订的合同")));
    tiles->addWidget(makeTile(QStringLiteral("collected"), QStringLiteral("本月收款"),
                              QStringLiteral("查看本月的收款明细")));
    tiles->addWidget(makeTile(QStringLiteral("owed"), QStringLiteral("应收款合计"),
                              QStringLiteral("查看各买方的欠款")));
    tiles->addWidget(makeTile(QStringLiteral("overdue"), QStringLiteral("逾期未收合同"),
                              QStringLiteral("查看应收账龄分析")));
    tiles->addWidget(makeTile(QStringLiteral("due"), QStringLiteral("近期应交货合同"),
                              QStringLiteral("查看合同交货日期查询")));

    auto *ageingBox = new QWidget;
    ageingBox->setObjectName(QStringLiteral("ageingBox"));
    ageingBox->setAttribute(Qt::WA_StyledBackground);
    auto *ageingTitle = new QLabel(QStringLiteral("应收账龄"));
    QFont bold = ageingTitle->font();
    bold.setBold(true);
    ageingTitle->setFont(bold);
    auto *ageingLayout = new QVBoxLayout(ageingBox);
    ageingLayout->setContentsMargins(10, 6, 10, 6);
    ageingLayout->addWidget(ageingTitle);
    ageingLayout->addWidget(m_ageing);
    m_ageing->setToolTip(QStringLiteral("查看应收账龄分析"));
    connect(m_ageing, &AgeingBar::clicked, this, [this] { TaskRoutes::ageing(m_main); });

    for (QChartView *view : { m_monthChart, m_debtorChart }) {
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(200);
    }
    m_monthChart->setObjectName(QStringLiteral("monthChart"));
    m_debtorChart->setObjectName(QStringLiteral("debtorChart"));
    auto *charts = new QHBoxLayout;
    charts->setSpacing(8);
    // The stretch factors share the width 3 to 2, so of 1000 pixels the twelve months get about
    // 600 and the debtors about 400.
    charts->addWidget(m_monthChart, 3);
    charts->addWidget(m_debtorChart, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->setSpacing(8);
    layout->addLayout(head);
    layout->addLayout(tiles);
    layout->addWidget(ageingBox);
    layout->addLayout(charts, 1);

    // Must come last. The tiles are created without a parent and become children of this page only
    // when their layout is added to the page's layout, and setTile() finds them through
    // findChild(). No figures have been read yet, so this puts dashes in the tiles.
    showFigures();
}

// Groups the digits and always gives two decimals: 1234567.5 becomes 1,234,567.50.
QString TFormgzt::money(double amount)
{
    return QLocale(QLocale::Chinese, QLocale::China).toString(amount, 'f', 2);
}

// Builds a button with three labels laid out inside it. The name does two jobs: with the prefix
// tile_ it is the object name that tile() looks up, and it selects the window that a click opens.
QPushButton *TFormgzt::makeTile(const QString &name, const QString &caption, const QString &tip)
{
    auto *tile = new QPushButton;
    tile->setObjectName(QStringLiteral("tile_") + name);
    tile->setProperty("tile", true);
    tile->setToolTip(tip);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(2);
    // A QPushButton takes its size hint from its own text and icon, not from a layout inside it,
    // so the height is added up here. It starts with the margins, 6 above and 6 below, and each
    // label adds its line height and 2 for the spacing. Lines of 15, 21 and 15 pixels give 12 + 17
    // + 23 + 17 = 69.
    int height = 12;
    const auto part = [&](const char *kind, const QString &text) {
        auto *label = new QLabel(text);
        if (qstrcmp(kind, "value") == 0) {
            QFont big = label->font();
            big.setPointSizeF(big.pointSizeF() * 1.4);
            big.setBold(true);
            label->setFont(big);
        }
        height += label->fontMetrics().height() + 2;
        // Keeps the full-size font, so that fitText() can start from it each time and a text that
        // was shrunk can grow again. The property also marks the label for eventFilter(), so it is
        // set before the filter is installed.
        label->setProperty("baseFont", label->font());
        label->installEventFilter(this);
        // The property is what the style sheet matches; the object name on the next line is what
        // setTile() searches for.
        label->setProperty("part", QString::fromLatin1(kind));
        label->setObjectName(QString::fromLatin1(kind));
        // Lets clicks and hovering pass through the labels to the button beneath them.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label);
    };
    part("caption", caption);
    part("value", QString());
    part("detail", QString());
    tile->setFixedHeight(height);
    tile->setMinimumWidth(120);

    connect(tile, &QPushButton::clicked, this, [this, name] {
        // Uses the day the figures were read for, so that the list opened covers the month shown
        // on the tile even if a new month has begun since.
        const QDate today = m_hasFigures ? m_figures.today : QDate::currentDate();
        if (name == QLatin1String("signed"))
            TaskRoutes::contractsSigned(m_main, HomeFigures::monthStart(today),
                                        HomeFigures::monthEnd(today));
        else if (name == QLatin1String("collected"))
            TaskRoutes::receipts(m_main, HomeFigures::monthStart(today),
                                 HomeFigures::monthEnd(today));
        else if (name == QLatin1String("owed"))
            TaskRoutes::owed(m_main);
        else if (name == QLatin1String("overdue"))
            TaskRoutes::ageing(m_main);
        else
            TaskRoutes::deliveries(m_main);
    });
    return tile;
}

QPushButton *TFormgzt::tile(const QString &name) const
{
    return findChild<QPushButton *>(QStringLiteral("tile_") + name);
}

// The name must be one that the constructor gave to makeTile(), as the tile found is used without
// a test.
void TFormgzt::setTile(const QString &name, const QString &value, const QString &detail)
{
    QPushButton *t = tile(name);
    for (const auto &[part, text] :
         { std::pair { "value", value }, std::pair { "detail", detail } }) {
        // The search starts at the tile and not at the page, because the labels have the same
        // names in each tile.
        QLabel *label = t->findChild<QLabel *>(QString::fromLatin1(part));
        label->setText(text);
        // A new text need not resize the label, so the resize filter alone would not notice that
        // the text has become too long.
        fitText(label);
    }
}

bool TFormgzt::eventFilter(QObject *watched, QEvent *event)
{
    // Refits a label whenever its width may have changed. The event is not consumed, so the label
    // still handles its own resize.
    if (event->type() == QEvent::Resize)
        if (auto *label = qobject_cast<QLabel *>(watched);
            label && label->property("baseFont").isValid())
            fitText(label);
    return QWidget::eventFilter(watched, event);
}

void TFormgzt::fitText(QLabel *label)
{
    // Large amounts on a narrow screen: the text gets smaller until it fits
    // rather than being cut.
    QFont font = label->property("baseFont").value<QFont>();
    // Before the first layout the width may be 0, and the text then keeps its full size. Otherwise
    // the font loses half a point at a time until the text fits or the size is 7 or less: from
    // 12.6 points the smallest size reached is 6.6.
    const int room = label->contentsRect().width();
    while (room > 0 && font.pointSizeF() > 7
           && QFontMetrics(font).horizontalAdvance(label->text()) > room)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    // Setting a font can trigger a new layout and with it another resize event, so an unchanged
    // font is not set again.
    if (font != label->font())
        label->setFont(font);
}

void TFormgzt::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The figures are requested anew each time the page is shown, so it catches up with work done
    // in other windows.
    refresh();
}

// The result true means that a read was requested, not that figures have arrived; those come later
// through figuresRead() or readFailed().
bool TFormgzt::refresh()
{
    Tdbhouse *db = Tdbhouse::instance();
    if (!session().loginOk || !db) {
        // Dropping the flag hides the figures of the previous session, although m_figures still
        // holds them.
        m_hasFigures = false;
        showFigures();
        return false;
    }
    if (!db->isOpen()) {
        // Logged in, the connection was open: it is lost, which is said
        // as a failed read says it.
        readFailed(db->errorText(QSqlError()));
        return false;
    }
    const TGlobal *settings = TGlobal::instance();
    HomeReader::Request request;
    request.beside = db;
    request.today = QDate::currentDate();
    // The ageing settings and delivery days are taken afresh for each request, so a changed
    // setting counts from the next refresh.
    request.ageing = AgeingSettings::fromSettings(settings);
    request.dueDays = HomeFigures::deliveryDays(settings);
    // The read is requested before the page is redrawn, so that showFigures() can see it running
    // and add the reading note to the date. m_hasFigures is left alone, so earlier figures stay
    // visible until the answer comes.
    m_reader->read(request);
    showFigures();
    return true;
}

bool TFormgzt::isReading() const
{
    return m_reader->isReading();
}

// Runs a local event loop until the figures are shown or the time is up. A failed read also emits
// figuresShown() and ends the wait early, so the result is worked out from the state afterwards:
// it is true only if no read is running and there are figures.
bool TFormgzt::waitForFigures(int timeoutMs)
{
    if (m_reader->isReading()) {
        QEventLoop loop;
        connect(this, &TFormgzt::figuresShown, &loop, &QEventLoop::quit);
        // The loop is the timer's context object, so if the figures come first, the timer cannot
        // fire into a loop that no longer exists.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !m_reader->isReading() && m_hasFigures;
}

void TFormgzt::figuresRead(const HomeFigures &figures)
{
    // The operator may have logged out while the figures were read.
    m_hasFigures = session().loginOk;
    if (m_hasFigures)
        m_figures = figures;
    showFigures();
    // Emitted after the page is filled, so whoever waits for it finds the new texts already in
    // place.
    Q_EMIT figuresShown();
}

void TFormgzt::readFailed(const QString &message)
{
    m_hasFigures = false;
    showFigures();
    Q_EMIT figuresShown();
    // The message comes last, when the tiles already show dashes and any waiting loop has been
    // told. It is left out if the operator has logged out or the page is hidden.
    if (session().loginOk && isVisible())
        Application::reportError(message, this);
}

void TFormgzt::showFigures()
{
    const HomeFigures &f = m_figures;
    const QDate today = m_hasFigures ? f.today : QDate::currentDate();
    QString date
        = QStringLiteral("%1年%2月%3日").arg(today.year()).arg(today.month()).arg(today.day());
    if (m_reader->isReading())
        date += QStringLiteral("    正在读取…");
    m_date->setText(date);
    if (!m_hasFigures) {
        // Each tile has to be reset here, so a tile added in the constructor needs its name in
        // this list and a setTile() call below.
        for (const char *name : { "signed", "collected", "owed", "overdue", "due" })
            setTile(QString::fromLatin1(name), QStringLiteral("—"), QString());
        // The default titles keep the legend in place, while the empty list of amounts leaves the
        // bar blank and puts a dash under each title.
        m_ageing->setAmounts(AgeingSettings().bucketTitles(), {});
        showCharts();
        return;
    }
    setTile(QStringLiteral("signed"), money(f.signedAmount),
            countText(f.signedCount, QStringLiteral("份合同")));
    setTile(QStringLiteral("collected"), money(f.collected),
            countText(f.receiptCount, QStringLiteral("笔收款")));
    setTile(QStringLiteral("owed"), money(f.owed),
            countText(f.owingCount, QStringLiteral("份合同欠款")));
    setTile(QStringLiteral("overdue"), countText(f.overdueCount, QStringLiteral("份")),
            QStringLiteral("欠款 %1").arg(money(f.overdueAmount)));
    // The text names the grace days used for these figures, so it replaces the constructor's fixed
    // tip with each set that arrives.
    tile(QStringLiteral("overdue"))
        ->setToolTip(
            QStringLiteral("欠款未清、交货日期加宽限 %1 天仍早于今天的合同。点击查看应收账龄分析")
                .arg(f.graceDays));
    setTile(QStringLiteral("due"), countText(f.dueCount, QStringLiteral("份")),
            QStringLiteral("%1 天内交货（含已过期）").arg(f.dueDays));
    m_ageing->setAmounts(f.ageingTitles, f.ageing);
    showCharts();
}

// Both charts are built anew at each call and swapped in whole, so no series or axis from the
// previous figures needs updating. Without figures they still appear, with their titles and empty
// axes.
void TFormgzt::showCharts()
{
    const HomeFigures &f = m_figures;

    // Twelve months ending with the current one: in March 2026 the title runs from April 2025 to
    // March 2026.
    const QDate firstMonth
        = HomeFigures::monthStart(m_hasFigures ? f.today : QDate::currentDate()).addMonths(-11);
    const QDate lastMonth = firstMonth.addMonths(11);
    QChart *months = plainChart(QStringLiteral("近12个月签订与回款（%1年%2月至%3年%4月）")
                                    .arg(firstMonth.year())
                                    .arg(firstMonth.month())
                                    .arg(lastMonth.year())
                                    .arg(lastMonth.month()));
    auto *signedSet = new QBarSet(QStringLiteral("签订金额"));
    auto *collectedSet = new QBarSet(QStringLiteral("回款金额"));
    signedSet->setColor(QColor(0x3a, 0x6e, 0xb0));
    collectedSet->setColor(QColor(0x4c, 0x9a, 0x6a));
    QStringList monthNames;
    double largest = 0;
    if (m_hasFigures) {
        // Amounts are divided by 10000 to match the axis title 万元, so 25000 is drawn as 2.5. The
        // largest value is kept in the same unit for the range below.
        for (const HomeFigures::Month &m : f.months) {
            *signedSet << m.signedAmount / 10000;
            *collectedSet << m.collected / 10000;
            monthNames << QString::number(m.first.month());
            largest = qMax(largest, qMax(m.signedAmount, m.collected) / 10000);
        }
    }
    auto *bars = new QBarSeries;
    bars->append(signedSet);
    bars->append(collectedSet);
    months->addSeries(bars);
    auto *monthAxis = new QBarCategoryAxis;
    monthAxis->append(monthNames);
    monthAxis->setTitleText(QStringLiteral("月份"));
    auto *amountAxis = new QValueAxis;
    // Leaves a tenth of headroom above the tallest bar, so 50 gives a range up to 55 before
    // rounding. With nothing to draw the range is 0 to 1, as an axis from 0 to 0 would have no
    // extent.
    amountAxis->setRange(0, largest > 0 ? largest * 1.1 : 1);
    amountAxis->applyNiceNumbers();
    setLabelDecimals(amountAxis);
    amountAxis->setTitleText(QStringLiteral("万元"));
    // The series and the axes must belong to the chart before they can be attached to each other,
    // so the addAxis() calls come before the attachAxis() calls.
    months->addAxis(monthAxis, Qt::AlignBottom);
    months->addAxis(amountAxis, Qt::AlignLeft);
    bars->attachAxis(monthAxis);
    bars->attachAxis(amountAxis);
    // setChart() takes over the new chart but hands the previous one back to the caller, so it is
    // fetched first and deleted after the swap.
    QChart *oldMonths = m_monthChart->chart();
    m_monthChart->setChart(months);
    delete oldMonths;

    QChart *debtors = plainChart(QStringLiteral("欠款最多的十个买方"));
    debtors->legend()->hide();
    auto *owedSet = new QBarSet(QStringLiteral("欠款"));
    owedSet->setColor(QColor(0xc8, 0x6a, 0x3c));
    QStringList names;
    double most = 0;
    // The horizontal axis lists from the bottom up: the largest goes last.
    const QList<QPair<QString, double>> top
        = m_hasFigures ? f.topDebtors : QList<QPair<QString, double>>();
    for (auto it = top.crbegin(); it != top.crend(); ++it) {
        *owedSet << it->second / 10000;
        // The name is cut only for the axis; the click handler below uses the full one from the
        // list.
        names << shortName(it->first);
        most = qMax(most, it->second / 10000);
    }
    auto *debtorBars = new QHorizontalBarSeries;
    debtorBars->append(owedSet);
    debtors->addSeries(debtorBars);
    auto *nameAxis = new QBarCategoryAxis;
    nameAxis->append(names);
    auto *owedAxis = new QValueAxis;
    owedAxis->setRange(0, most > 0 ? most * 1.1 : 1);
    owedAxis->setTickCount(5);
    owedAxis->applyNiceNumbers();
    setLabelDecimals(owedAxis);
    owedAxis->setTitleText(QStringLiteral("万元"));
    debtors->addAxis(nameAxis, Qt::AlignLeft);
    debtors->addAxis(owedAxis, Qt::AlignBottom);
    debtorBars->attachAxis(nameAxis);
    debtorBars->attachAxis(owedAxis);
    // A buyer's bar leads to the buyer's ageing.
    const int count = int(top.size());
    // The bars were added in reverse, so the index is turned back: with 10 buyers, bar 9 at the
    // top is entry 0, the largest debt. The list is captured by value, so a click refers to the
    // buyers this chart was drawn from, whatever m_figures holds by then.
    connect(owedSet, &QBarSet::clicked, this, [this, top, count](int index) {
        const int i = count - 1 - index;
        if (i >= 0 && i < count)
            TaskRoutes::ageing(m_main, top.at(i).first);
    });
    QChart *oldDebtors = m_debtorChart->chart();
    m_debtorChart->setChart(debtors);
    // The old series and bar set go with their chart, and the click connection made for them ends
    // too.
    delete oldDebtors;
}

AgeingBar::AgeingBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ageingBar"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The two lists are matched by index, and the amounts may be fewer than the titles. Nothing is
// drawn here; update() schedules a repaint.
void AgeingBar::setAmounts(const QStringList &titles, const QList<double> &amounts)
{
    m_titles = titles;
    m_amounts = amounts;
    update();
}

QSize AgeingBar::sizeHint() const
{
    // Room for the bar and the two legend lines, title and amount. With a line height of 16 this
    // is 26 + 32 + 8 = 66, and the legend in paintEvent() ends at 24 + 4 + 36 = 64. A change to
    // the heights there must be carried over here.
    return QSize(600, 26 + 2 * fontMetrics().height() + 8);
}

QSize AgeingBar::minimumSizeHint() const
{
    return QSize(300, sizeHint().height());
}

void AgeingBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int barHeight = 24;
    const QRect bar(0, 0, width() - 1, barHeight);
    // Negative amounts count as zero, both here and in the widths below. Amounts of 300, -50 and
    // 100 give a total of 400 and parts of 75%, 0% and 25%, so the parts still fill the bar
    // exactly.
    double total = 0;
    for (double a : m_amounts)
        total += qMax(0.0, a);
    p.setPen(QColor(0xb6, 0xc6, 0xda));
    p.setBrush(QColor(0xf3, 0xf5, 0xf8));
    p.drawRect(bar);
    if (total > 0) {
        double x = bar.left();
        // The position is kept as a fraction, so rounding errors do not add up from part to part.
        for (int i = 0; i < m_amounts.size(); ++i) {
            const double w = bar.width() * qMax(0.0, m_amounts.at(i)) / total;
            const QRectF part(x, bar.top(), w, barHeight);
            p.fillRect(part, ageColour(i));
            const QString share = QStringLiteral("%1%").arg(qRound(100 * m_amounts.at(i) / total));
            // The percentage is drawn only where it fits with 6 pixels to spare; narrow parts show
            // their colour alone.
            if (p.fontMetrics().horizontalAdvance(share) + 6 < w) {
                p.setPen(Qt::white);
                p.drawText(part, Qt::AlignCenter, share);
            }
            x += w;
        }
    } else if (!m_amounts.isEmpty()) {
        // Without amounts (not read yet) the bar stays empty.
        p.setPen(QColor(0x77, 0x77, 0x77));
        // Amounts that were read but add up to nothing mean that nobody owes, which is said in
        // words to tell it from a bar still waiting for figures.
        p.drawText(bar, Qt::AlignCenter, QStringLiteral("没有欠款"));
    }

    // The legend: a square of each colour, the bucket's title and amount.
    const int n = int(m_titles.size());
    // Without titles there is no legend, and the division below would be by zero.
    if (n == 0)
        return;
    const int cell = width() / n;
    const int line = fontMetrics().height();
    for (int i = 0; i < n; ++i) {
        const QRect area(i * cell, barHeight + 4, cell, 2 * line + 4);
        // Centres the 10-pixel square on the title line: a line height of 16 puts it 4 pixels
        // below the top of the area.
        p.fillRect(QRect(area.left(), area.top() + (line - 10) / 2 + 1, 10, 10), ageColour(i));
        p.setPen(QColor(0x33, 0x33, 0x33));
        // The text starts 14 pixels in, past the square and a gap of 4, and stops 4 pixels short
        // of the next cell. Longer texts are elided to that width.
        const QRect text = area.adjusted(14, 0, -4, 0);
        p.drawText(QRect(text.left(), text.top(), text.width(), line),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(m_titles.at(i), Qt::ElideRight, text.width()));
        const QString amount
            = i < m_amounts.size() ? TFormgzt::money(m_amounts.at(i)) : QStringLiteral("—");
        p.drawText(QRect(text.left(), text.top() + line, text.width(), line),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(amount, Qt::ElideRight, text.width()));
    }
}

void AgeingBar::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left button released inside the bar counts, so dragging off it before letting go
    // cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}
