#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

// Icons and type names of the file dialogs, judged by the file's name alone.
// Qt's own provider reads a file's first bytes to guess its type when the
// name does not tell; opening and closing the embedded database file that way
// would end the database connection's locks (see DatabaseFiles).
class NameIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;

private:
    QMimeDatabase m_mimes;
};
