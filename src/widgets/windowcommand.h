#pragma once

#include "application.h"
#include "dberror.h"
#include "prompter.h"

class QWidget;

// Runs a window's command. A database failure ends the command with the
// error's text in a message box, and the window stays open. Every slot,
// lambda and event handler that can reach the data layer runs its work
// through this (or refreshAfterChange), so that no exception crosses Qt's
// event or signal code. Returns whether the command ran through.
template<typename Command> bool runCommand(QWidget *window, Command &&command)
{
    try {
        command();
        return true;
    } catch (const DbError &e) {
        Application::reportError(e.message(), window);
    }
    return false;
}

// The text shown when a list cannot be shown again after a change that is
// already stored.
inline QString refreshFailedText(const QString &reason)
{
    return QStringLiteral("数据已保存，但刷新列表时出错：%1\n请稍后点击“查询”重新显示列表。")
        .arg(reason);
}

// Runs the refresh that follows a stored change. The change is stored
// whatever happens here, so a failure is reported as a list that could not
// be shown again, never as a failed command, and never escapes into the
// caller (which would report the stored change as failed and invite the
// operator to store it a second time). Returns whether the list was shown.
template<typename Refresh> bool refreshAfterChange(QWidget *window, Refresh &&refresh)
{
    try {
        refresh();
        return true;
    } catch (const DbError &e) {
        Prompter::instance()->warn(refreshFailedText(e.message()), window);
    }
    return false;
}
