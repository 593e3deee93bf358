#include "session.h"

Session &session()
{
    static Session s;
    return s;
}

QString &selectedRowKey()
{
    static QString key;
    return key;
}
