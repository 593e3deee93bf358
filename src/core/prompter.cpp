/*
 * Chooses where file dialogs start, which chosen files are accepted and which prompter answers.
 * saveFileName() and openFileName() get the start folder, call the virtual dialog and pass its
 * answer through checkedChoice(), which refuses database files and remembers the folder of
 * accepted ones. The current prompter and the last folder are shared by the whole process and have
 * no locking.
 */
#include "prompter.h"

#include "databasefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace {

// Null stands for the console prompter. The object is not owned, so it has to be uninstalled
// before it is deleted.
Prompter *g_current = nullptr;
QString g_lastFolder;

ConsolePrompter &consolePrompter()
{
    static ConsolePrompter p;
    return p;
}

} // namespace

Prompter::~Prompter() = default;

bool Prompter::mayReplace(const QString &file, QObject *parent)
{
    // A file that does not exist raises no question. With the console prompter the answer is No,
    // so an existing file is not replaced.
    return !QFileInfo::exists(file)
        || ask(QStringLiteral("该文件已经存在，要覆盖吗？"), parent, QStringLiteral("询问"));
}

QString Prompter::applicationTitle()
{
    return QStringLiteral("合同管理系统");
}

Prompter *Prompter::instance()
{
    return g_current ? g_current : &consolePrompter();
}

void Prompter::setInstance(Prompter *p)
{
    g_current = p;
}

QString Prompter::startFolder()
{
    // Checked again at each call, as the folder may have been deleted since or may now hold the
    // database.
    if (!g_lastFolder.isEmpty() && QFileInfo(g_lastFolder).isDir()
        && !DatabaseFiles::holdsDatabase(g_lastFolder))
        return g_lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void Prompter::forgetLastFolder()
{
    g_lastFolder.clear();
}

QString Prompter::saveFileName(QObject *parent,
                               const QString &caption,
                               const QString &file,
                               const QString &filters,
                               QString *filter)
{
    // Only the name is kept: "/tmp/a.xls" is proposed as a.xls in the start folder. Without a name
    // the folder itself is proposed.
    const QString name = QFileInfo(file).fileName();
    const QString folder = startFolder();
    const QString proposed = name.isEmpty() ? folder : QDir(folder).filePath(name);
    return checkedChoice(parent, chooseSaveFile(parent, caption, proposed, filters, filter));
}

QString Prompter::openFileName(QObject *parent,
                               const QString &caption,
                               const QString &,
                               const QString &filters)
{
    return checkedChoice(parent, chooseOpenFile(parent, caption, startFolder(), filters));
}

// Cancelled and refused both come back as an empty text, so callers handle one case. Neither
// changes the last folder, as it is set only after both tests.
QString Prompter::checkedChoice(QObject *parent, const QString &file)
{
    if (file.isEmpty())
        return QString();
    if (DatabaseFiles::isInUse(file)) {
        warn(QStringLiteral("“%1”是本程序正在使用的数据库文件，不能在这里打开或保存，"
                            "否则会损坏数据。请选择其他文件。")
                 .arg(QDir::toNativeSeparators(file)),
             parent);
        return QString();
    }
    g_lastFolder = QFileInfo(file).absolutePath();
    return file;
}

void ConsolePrompter::message(QObject *, const QString &text, const QString &caption, Icon)
{
    const QString line = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

bool ConsolePrompter::question(QObject *, const QString &text, const QString &)
{
    std::fprintf(stderr, "%s (no)\n", text.toLocal8Bit().constData());
    return false;
}

// An empty name counts as cancelled in checkedChoice().
QString ConsolePrompter::chooseSaveFile(
    QObject *, const QString &, const QString &, const QString &, QString *)
{
    return QString();
}

QString
ConsolePrompter::chooseOpenFile(QObject *, const QString &, const QString &, const QString &)
{
    return QString();
}

QString
ConsolePrompter::text(QObject *, const QString &, const QString &, const QString &, bool *ok)
{
    if (ok)
        *ok = false;
    return QString();
}
