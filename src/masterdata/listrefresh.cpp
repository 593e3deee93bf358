/*
 * Closes and reopens a query without touching its statement or values.
 */
#include "listrefresh.h"

#include "query.h"

bool reopenList(Query *list)
{
    if (!list->isOpen())
        return false;
    list->close();
    list->open();
    return true;
}
