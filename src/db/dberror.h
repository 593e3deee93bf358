#pragma once

#include <QString>

#include <stdexcept>

// A statement or connection that failed: what the data layer throws. The
// window command that reached it (runCommand) shows message() in a message
// box and stops where it failed.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};
