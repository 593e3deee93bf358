/*
 * Hands the reading to BackgroundReader in two steps: the outer function reads the figures on the
 * connection it is given, and the closure it returns emits them. Failures are forwarded to
 * readFailed.
 */
#include "homereader.h"

HomeReader::HomeReader(QObject *parent)
    : QObject(parent)
    , m_reader(QStringLiteral("home"))
{
    connect(&m_reader, &BackgroundReader::failed, this, &HomeReader::readFailed);
}

void HomeReader::read(const Request &request)
{
    m_reader.read(request.beside, [this, request](Tdbhouse *db) -> std::function<void()> {
        const HomeFigures figures
            = HomeFigures::read(db, request.today, request.ageing, request.dueDays);
        return [this, figures] { Q_EMIT figuresRead(figures); };
    });
}
