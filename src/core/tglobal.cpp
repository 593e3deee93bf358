/*
 * Keeps the program's settings in memory and in one INI file. The constructor works out the file's
 * place and loads it at once, so from then on an object holds the file's values or defaults. One
 * key table drives both reading and writing of the Judge section; the database, receivables and
 * column widths have their own steps in load() and saveTo(). load() normalises the driver before
 * filling in database defaults, which depend on the normalised names. saveTo() starts from the
 * file as it is on disk and replaces it in one step, and save() adds a message for the user on
 * failure.
 */
#include "tglobal.h"

#include "inifile.h"
#include "privatefolder.h"
#include "prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The first object constructed while this is null; objects made later leave it alone.
TGlobal *g_instance = nullptr;

const QString judgeSection = QStringLiteral("Judge");
const QString databaseSection = QStringLiteral("Database");
const QString columnsSection = QStringLiteral("Columns");
const QString receivablesSection = QStringLiteral("Receivables");
// These three serve load() as fallbacks and saveTo() as the values to compare with, so changing
// one also changes which files gain a Receivables section.
const QString defaultAgeingEdges = QStringLiteral("30,60,90,180");
const QString defaultAgeingFrom = QStringLiteral("qdrq");
const QString defaultGraceDays = QStringLiteral("0");
// A stored column width beyond these is no width a user set.
constexpr int leastColumnWidth = 8;
constexpr int largestColumnWidth = 4000;

} // namespace

// A row ties a key's name in the file to the field that holds it, so a row added here is both
// loaded and saved. A null default differs from "": with null the file's value is ignored and the
// field cleared on load, with "" the file's value is read and a missing key gives an empty text.
const QList<TGlobal::Key> &TGlobal::judgeKeys()
{
    static const QList<Key> keys = {
        { "server_name", &TGlobal::server_name, nullptr },
        { "strfd", &TGlobal::strfd, "01" },
        { "strzdjf", &TGlobal::strzdjf, nullptr },
        { "strlab1", &TGlobal::strlab1, nullptr },
        { "strlab2", &TGlobal::strlab2, nullptr },
        { "strlab3", &TGlobal::strlab3, nullptr },
        { "strlab4", &TGlobal::strlab4, nullptr },
        { "strlab5", &TGlobal::strlab5, nullptr },
        { "strjfz", &TGlobal::strjfz, nullptr },
        { "stryjezjf", &TGlobal::stryjezjf, nullptr },
        { "str_pass", &TGlobal::str_pass, "740596" },
        { "str_server", &TGlobal::str_server, "127.0.0.1" },
        { "strmj", &TGlobal::strmj, "是" },
        { "strwysl", &TGlobal::strwysl, "1" },
        { "str_xq1", &TGlobal::str_xq1, "" },
        { "str_xq2", &TGlobal::str_xq2, "" },
        { "str_xq3", &TGlobal::str_xq3, "" },
        { "str_dybt", &TGlobal::str_dybt, "" },
        { "str_qydy", &TGlobal::str_qydy, "N" },
        { "str_wynf", &TGlobal::str_wynf, "" },
        { "str_jzdc", &TGlobal::str_jzdc, "N" },
        { "str_ejmc", &TGlobal::str_ejmc, "" },
        { "strcjxx", &TGlobal::strcjxx, "" },
        { "strbxsm", &TGlobal::strbxsm, "" },
        { "strdjsm", &TGlobal::strdjsm, "" },
        { "strqtyd", &TGlobal::strqtyd, "" },
        { "strbzsm9", &TGlobal::strbzsm9, "" },
        { "strbzsm10", &TGlobal::strbzsm10, "" },
        { "strcjdh", &TGlobal::strcjdh, "" },
        { "strcjcz", &TGlobal::strcjcz, "" },
        { "strtdf", &TGlobal::strtdf, "否" },
        { "strtqtsr", &TGlobal::strtqtsr, "0" },
        { "strjyjg", &TGlobal::strjyjg, "是" },
    };
    return keys;
}

// Both branches end in the constructor below, which does the loading. An empty path makes this ask
// QCoreApplication for the program's path, so the application object must exist by then.
TGlobal::TGlobal(const QString &iniPath)
    : TGlobal(iniPath.isEmpty()
                  ? SettingsLocation::forProgram(QCoreApplication::applicationFilePath())
                  : SettingsLocation::beside(iniPath))
{
}

TGlobal::TGlobal(const SettingsLocation &where)
    : m_filePath(where.settingsFile)
    , m_dataFolder(where.dataFolder)
    , m_portable(where.portable)
{
    // Needs m_filePath, which the initialisers have set. The object is published only afterwards,
    // so instance() does not hand out settings that are half filled.
    load();
    if (!g_instance)
        g_instance = this;
}

TGlobal::~TGlobal()
{
    // An object that was not published can go without disturbing the one that was. When the
    // published one goes, no other living object takes its place.
    if (g_instance == this)
        g_instance = nullptr;
}

TGlobal *TGlobal::instance()
{
    // Null before the first object is made and again once that object is destroyed.
    return g_instance;
}

QString TGlobal::settingsPathFor(const QString &programFile)
{
    // Only an ".exe" ending is cut off, in any letter case: "prog.EXE" gives "prog.ini", while
    // "prog.v2" gives "prog.v2.ini".
    QString base = programFile;
    if (base.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QStringLiteral(".ini");
}

QString TGlobal::folder() const
{
    return QFileInfo(m_filePath).absolutePath();
}

QString TGlobal::sqliteFile() const
{
    // load() already fills an empty name for a known driver, so this fallback matters for an
    // unknown driver or a field cleared since.
    const QString name = dbDatabase.isEmpty() ? QStringLiteral("hetong.db") : dbDatabase;
    // absoluteFilePath() returns an absolute name as it is, so only a relative one lands in the
    // data folder. cleanPath() then resolves "." and ".." parts.
    return QDir::cleanPath(QDir(dataFolder()).absoluteFilePath(name));
}

QString TGlobal::legacySqliteFile() const
{
    // The same name as in sqliteFile(), so for a relative name the two paths differ only in the
    // folder they start from.
    const QString name = dbDatabase.isEmpty() ? QStringLiteral("hetong.db") : dbDatabase;
    if (!m_portable || QDir::isAbsolutePath(name))
        return QString();
    return QDir::cleanPath(QDir(folder()).absoluteFilePath(name));
}

void TGlobal::load()
{
    IniFile ini;
    QFile file(m_filePath);
    if (file.open(QIODevice::ReadOnly))
        ini = IniFile::fromBytes(file.readAll());
    // A file that cannot be read or makes no sense gives the defaults; the
    // next save writes a good one.
    for (const Key &k : judgeKeys()) {
        if (!k.defaultValue) {
            this->*k.field = QString();
            continue;
        }
        // The flag tells a missing key from an empty one: strfd found with an empty value stays
        // empty, while a missing strfd becomes "01".
        bool found = false;
        const QString v = ini.value(judgeSection, QString::fromLatin1(k.name), &found);
        this->*k.field = found ? v : QString::fromUtf8(k.defaultValue);
    }
    // Kept apart from dbDriver so that saveTo() can write the file's spelling back. For
    // "PostgreSQL" this stays "PostgreSQL" while dbDriver becomes "postgres".
    m_driverAsWritten = ini.value(databaseSection, QStringLiteral("Driver")).trimmed();
    const QString known = driverName(m_driverAsWritten);
    dbDriver = known.isEmpty() ? m_driverAsWritten : known;
    dbDatabase = ini.value(databaseSection, QStringLiteral("Database")).trimmed();
    dbPort = ini.value(databaseSection, QStringLiteral("Port")).trimmed();
    dbUser = ini.value(databaseSection, QStringLiteral("User")).trimmed();
    dbOdbcDriver = ini.value(databaseSection, QStringLiteral("OdbcDriver")).trimmed();
    // Must follow the reads above, because it fills only what they left empty and compares
    // dbDriver in its normalised form.
    applyDatabaseDefaults();

    bool edges = false;
    bool from = false;
    bool grace = false;
    ageingEdges = ini.value(receivablesSection, QStringLiteral("AgeingEdges"), &edges).trimmed();
    ageingFrom = ini.value(receivablesSection, QStringLiteral("AgeingFrom"), &from).trimmed();
    overdueGraceDays
        = ini.value(receivablesSection, QStringLiteral("OverdueGraceDays"), &grace).trimmed();
    // One key found is enough for saveTo() to go on writing all three, even when they equal the
    // defaults. A key found with an empty value counts too, and its field stays empty.
    m_receivablesInFile = edges || from || grace;
    if (!edges)
        ageingEdges = defaultAgeingEdges;
    if (!from)
        ageingFrom = defaultAgeingFrom;
    if (!grace)
        overdueGraceDays = defaultGraceDays;

    // Stored widths pass through setColumnWidth() and so meet the same limits as new ones: a
    // stored 5 is dropped. Text that is no whole number is skipped.
    m_columnWidths.clear();
    for (const QString &key : ini.keys(columnsSection)) {
        bool ok = false;
        const int width = ini.value(columnsSection, key).trimmed().toInt(&ok);
        if (ok)
            setColumnWidth(key, width);
    }
}

void TGlobal::setColumnWidth(const QString &key, int width)
{
    // A key becomes the left side of a "key=width" line, which either character would split in the
    // wrong place.
    if (key.isEmpty() || key.contains(u'=') || key.contains(u'\n'))
        return;
    // A width out of range also forgets an earlier one, so columnWidth() returns 0 again. The
    // limits themselves, 8 and 4000, are kept.
    if (width < leastColumnWidth || width > largestColumnWidth)
        m_columnWidths.remove(key);
    else
        m_columnWidths.insert(key, width);
}

QString TGlobal::driverName(const QString &spelling)
{
    // " MSSQL " becomes "mssql" here and gives "sqlserver". Each result is itself an accepted
    // spelling, so passing one in again returns it unchanged.
    const QString s = spelling.trimmed().toLower();
    if (s.isEmpty() || s == QLatin1String("sqlite"))
        return QStringLiteral("sqlite");
    if (s == QLatin1String("postgres") || s == QLatin1String("postgresql"))
        return QStringLiteral("postgres");
    if (s == QLatin1String("sqlserver") || s == QLatin1String("mssql"))
        return QStringLiteral("sqlserver");
    return QString();
}

QString TGlobal::knownDrivers()
{
    // Has to be kept in step with the comparisons in driverName() by hand.
    return QStringLiteral("sqlite（内置数据库，默认）、postgres 或 postgresql、sqlserver 或 mssql");
}

QString TGlobal::databaseProblem() const
{
    // An empty dbDriver counts as sqlite and is therefore no problem.
    if (!driverName(dbDriver).isEmpty())
        return QString();
    // arg() with several texts fills all markers in one pass, so a "%2" that happens to be in the
    // path is not taken for a marker.
    return QStringLiteral("设置文件“%1”中 [%2] 节的 Driver=%3 不是本程序认识的数据库类型。\n"
                          "Driver 可以是：%4。\n请改正设置文件后再启动程序。")
        .arg(QDir::toNativeSeparators(m_filePath), databaseSection, dbDriver, knownDrivers());
}

void TGlobal::applyDatabaseDefaults()
{
    // An unknown driver stays as written: the client refuses to start with
    // it rather than guess where the data lives.
    if (driverName(dbDriver).isEmpty())
        return;
    // A value already present is left alone. With all fields empty and driver "sqlite" the result
    // is hetong.db, user sa and no port; with "postgres" it is hetong, port 5432 and user
    // postgres.
    if (dbDatabase.isEmpty())
        dbDatabase = dbDriver == QLatin1String("sqlite") ? QStringLiteral("hetong.db")
                                                         : QStringLiteral("hetong");
    if (dbPort.isEmpty() && dbDriver == QLatin1String("postgres"))
        dbPort = QStringLiteral("5432");
    if (dbPort.isEmpty() && dbDriver == QLatin1String("sqlserver"))
        dbPort = QStringLiteral("5231");
    if (dbUser.isEmpty())
        dbUser = dbDriver == QLatin1String("postgres") ? QStringLiteral("postgres")
                                                       : QStringLiteral("sa");
    if (dbOdbcDriver.isEmpty() && dbDriver == QLatin1String("sqlserver"))
        dbOdbcDriver = QStringLiteral("FreeTDS");
}

bool TGlobal::saveTo(QString *error) const
{
    IniFile ini;
    QFile existing(m_filePath);
    // The sections are written into the file's present content. When the file cannot be opened,
    // ini starts out empty.
    if (existing.open(QIODevice::ReadOnly))
        ini = IniFile::fromBytes(existing.readAll());
    // Windows does not let a file be replaced while it is held open, so this handle must go before
    // the commit below.
    existing.close();

    QList<QPair<QString, QString>> judge;
    for (const Key &k : judgeKeys())
        judge.append({ QString::fromLatin1(k.name), k.defaultValue ? this->*k.field : QString() });
    ini.writeSection(judgeSection, judge);
    // The driver keeps the file's spelling while it names the same backend.
    const QString driver
        = !m_driverAsWritten.isEmpty() && driverName(m_driverAsWritten) == driverName(dbDriver)
        ? m_driverAsWritten
        : dbDriver;
    ini.writeSection(databaseSection,
                     { { QStringLiteral("Driver"), driver },
                       { QStringLiteral("Database"), dbDatabase },
                       { QStringLiteral("Port"), dbPort },
                       { QStringLiteral("User"), dbUser },
                       { QStringLiteral("OdbcDriver"), dbOdbcDriver } });
    // The receivables' own keys are written once the file has them or a value
    // differs from its default, so that files without them stay as they were.
    if (m_receivablesInFile || ageingEdges != defaultAgeingEdges || ageingFrom != defaultAgeingFrom
        || overdueGraceDays != defaultGraceDays) {
        // The three go out together, so changing one also writes the present values of the other
        // two.
        ini.writeSection(receivablesSection,
                         { { QStringLiteral("AgeingEdges"), ageingEdges },
                           { QStringLiteral("AgeingFrom"), ageingFrom },
                           { QStringLiteral("OverdueGraceDays"), overdueGraceDays } });
    }
    // Column widths have a section of their own, after the ones above, which
    // programs that know only those never read.
    if (!m_columnWidths.isEmpty()) {
        // QMap is walked in key order, so the same widths give the same lines whatever order they
        // were set in.
        QList<QPair<QString, QString>> widths;
        for (auto it = m_columnWidths.cbegin(); it != m_columnWidths.cend(); ++it)
            widths.append({ it.key(), QString::number(it.value()) });
        ini.writeSection(columnsSection, widths);
    }

    // The file holds the database password (str_pass): a new one, and a
    // folder made for it, are for their owner only; an existing file keeps
    // its mode.
    const QFileInfo target(m_filePath);
    // Asked before writing, as the file exists afterwards in either case. The answer decides both
    // whether a folder is made and which mode the file gets.
    const bool existed = target.exists();
    if (!existed && !makePrivateFolder(target.absolutePath())) {
        if (error)
            *error = QStringLiteral("无法建立文件夹“%1”")
                         .arg(QDir::toNativeSeparators(target.absolutePath()));
        return false;
    }
    // Write beside the old file and rename over it, so that a crash in the
    // middle never leaves a cut file.
    QSaveFile out(m_filePath);
    // The steps run left to right and stop at the first failure, so a new file gets its mode
    // before any content. Until commit() succeeds the old file is untouched, and leaving early
    // discards the temporary one.
    if (!out.open(QIODevice::WriteOnly)
        || (!existed && !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        || out.write(ini.toBytes()) < 0 || !out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

bool TGlobal::save()
{
    QString reason;
    if (saveTo(&reason))
        return true;
    Prompter::instance()->error(QStringLiteral("无法写入设置文件“%1”：%2")
                                    .arg(QDir::toNativeSeparators(m_filePath), reason));
    return false;
}
