#include "pagefetcher.h"

#include "backgroundreader.h"
#include "query.h"
#include "tdbhouse.h"

#include <algorithm>
#include <memory>

PageFetcher::PageFetcher(Query *list, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_reader(new BackgroundReader(QStringLiteral("pages"), this))
{
    // Any change of the rows read moves the row a page begins after.
    connect(list, &Query::aboutToReset, this, [this] {
        listChanged();
        m_nextCount = 0;
    });
    connect(list, &Query::rowsAboutToBeAppended, this, &PageFetcher::listChanged);
    connect(list, &Query::rowsChanged, this, &PageFetcher::listChanged);
    connect(list, &Query::rowsAboutToBeRemoved, this, &PageFetcher::listChanged);
    connect(list, &QObject::destroyed, this, [this] { m_list = nullptr; });
    connect(m_reader, &BackgroundReader::failed, this, [this](const QString &message) {
        const bool current = m_fetching && m_fetchState == m_state;
        m_fetching = false;
        if (!current || !m_list)
            return;
        // As a page read here that fails: the list ends there, and the
        // grid does not ask for it again on every scroll.
        m_list->endPages();
        Q_EMIT failed(message);
    });
}

PageFetcher::~PageFetcher()
{
    // Stops a page being read and waits for it, while this is whole.
    delete m_reader;
}

void PageFetcher::listChanged()
{
    ++m_state;
}

void PageFetcher::fetch()
{
    if (!m_list || !m_list->canFetchMore() || m_list->rowCount() == 0)
        return;
    if (m_fetching && m_fetchState == m_state)
        return;
    const int count = m_nextCount > 0 ? m_nextCount : m_list->pageSize();
    QHash<QString, QVariant> params;
    const QString statement = m_list->pageStatement(m_list->rowCount() - 1, count, &params);
    m_fetching = true;
    m_fetchState = m_state;
    const quint64 state = m_state;
    // A read asked for while an older one runs stops that one.
    m_reader->read(m_list->database(),
                   [this, statement, params, count, state](Tdbhouse *own) -> std::function<void()> {
                       Query q(own, QStringLiteral("page"));
                       q.prepare(statement);
                       for (auto it = params.cbegin(); it != params.cend(); ++it)
                           q.setParam(it.key(), it.value());
                       q.open();
                       const std::shared_ptr<Query::Result> page = q.takeResult();
                       return [this, page, count, state] {
                           m_fetching = false;
                           if (!m_list || state != m_state)
                               return;
                           m_list->appendPage(*page, count);
                           m_nextCount = std::min(count * 2, maxPage);
                           Q_EMIT fetched();
                       };
                   });
}
