// The settings file reader: any bytes as a file, through IniFile and through
// TGlobal reading it from disk; a value written back reads the same.
#include "inifile.h"
#include "tglobal.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

QString scratchFile()
{
    static const QString path
        = QDir::tempPath() + QStringLiteral("/hetong-fuzz-settings-%1.ini").arg(::getpid());
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    IniFile ini = IniFile::fromBytes(bytes);
    ini.hasSection(QStringLiteral("Judge"));
    ini.value(QStringLiteral("Judge"), QStringLiteral("str_server"));
    ini.value(QStringLiteral("Database"), QStringLiteral("Driver"));

    // A value taken from the input, written into the file and read again
    // unchanged, also where GBK cannot hold its characters.
    const QString v = QString::fromUtf8(bytes.left(64)).trimmed();
    ini.writeSection(QStringLiteral("Judge"), { { QStringLiteral("str_server"), v } });
    const IniFile again = IniFile::fromBytes(ini.toBytes());
    bool found = false;
    const QString back = again.value(QStringLiteral("Judge"), QStringLiteral("str_server"), &found);
    if (!found || back != v)
        std::abort();

    QFile file(scratchFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
        // A known driver gets every database value; an unknown one is kept
        // as written and named by the problem the client refuses to start with.
        TGlobal settings(scratchFile());
        const bool known = settings.databaseProblem().isEmpty();
        if (known
            && (settings.dbDriver.isEmpty() || settings.dbDatabase.isEmpty()
                || settings.dbUser.isEmpty()))
            std::abort();
        if (!known && TGlobal::driverName(settings.dbDriver) != QString())
            std::abort();
        (void)settings.sqliteFile();
    }
    return 0;
}
