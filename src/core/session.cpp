/*
 * Holds the process's one Session, built at the first call.
 */
#include "session.h"

Session &session()
{
    static Session s;
    return s;
}
