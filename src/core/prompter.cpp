#include "prompter.h"

#include <QFileInfo>

#include <cstdio>

namespace {

Prompter *g_current = nullptr;

ConsolePrompter &consolePrompter()
{
    static ConsolePrompter p;
    return p;
}

} // namespace

Prompter::~Prompter() = default;

bool Prompter::mayReplace(const QString &file, QObject *parent)
{
    return !QFileInfo::exists(file)
        || ask(QStringLiteral("该文件已经存在，要覆盖吗？"), parent, QStringLiteral("询问"));
}

Prompter *Prompter::instance()
{
    return g_current ? g_current : &consolePrompter();
}

void Prompter::setInstance(Prompter *p)
{
    g_current = p;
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

QString ConsolePrompter::saveFileName(QObject *, const QString &, const QString &, const QString &,
                                      QString *)
{
    return QString();
}

QString ConsolePrompter::openFileName(QObject *, const QString &, const QString &, const QString &)
{
    return QString();
}

QString ConsolePrompter::text(QObject *, const QString &, const QString &, const QString &, bool *ok)
{
    if (ok)
        *ok = false;
    return QString();
}
