#pragma once

#include "backgroundreader.h"
#include "homefigures.h"

#include <QObject>

// Reads the home screen's figures beside the window (see BackgroundReader),
// so that the window stays responsive however large the database. Only the
// figures of the newest read are delivered.
class HomeReader : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        Tdbhouse *beside = nullptr; // read on a connection of its own to this one's database
        QDate today;
        AgeingSettings ageing;
        int dueDays = 0;
    };

    explicit HomeReader(QObject *parent = nullptr);

    void read(const Request &request);
    bool isReading() const { return m_reader.isReading(); }

Q_SIGNALS:
    // In the thread of this object, for the newest read only.
    void figuresRead(const HomeFigures &figures);
    void readFailed(const QString &message);

private:
    BackgroundReader m_reader;
};
