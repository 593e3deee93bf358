#pragma once

#include <QObject>

class BackgroundReader;
class Query;

// Reads the further pages of a paged statement object on a thread of its
// own, so that a grid scrolled down a long list never waits for the
// database: fetch() returns at once, and the page is appended to the
// statement object when it has been read (on a connection of its own, after
// the last row read, as fetchMore() would read it). Pages grow as the list is
// read on (twice the last one, up to maxPage rows), so a long list read to
// its end takes few statements. A page whose list was read anew or changed
// while it was being read is dropped; the next fetch() reads it again.
class PageFetcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxPage = 12800;

    explicit PageFetcher(Query *list, QObject *parent = nullptr);
    ~PageFetcher() override;

    // Starts reading the next page, unless one is being read for the list
    // as it stands or there is none.
    void fetch();
    // From fetch() until its page has been appended, dropped or has failed.
    bool isFetching() const { return m_fetching; }

Q_SIGNALS:
    // A page was appended (or the list found to end).
    void fetched();
    // A page could not be read: the list ends with the rows read.
    void failed(const QString &message);

private:
    void listChanged();

    Query *m_list;
    BackgroundReader *m_reader;
    // Counts the changes of the list: a page read for an older state is
    // not appended.
    quint64 m_state = 0;
    quint64 m_fetchState = 0;
    bool m_fetching = false;
    int m_nextCount = 0;
};
