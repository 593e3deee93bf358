#include "sqlitelibrary.h"

#include <QHash>
#include <QMutex>
#include <QSqlDriver>

#include <sqlite3.h>

#include <atomic>

#if __has_include(<dlfcn.h>)
#include <dlfcn.h>
#define HETONG_HAVE_DLFCN 1
#endif

namespace SqliteLibrary {

namespace {

// -1: look up; 0 and 1: the forced answer.
std::atomic<int> forced { -1 };

QMutex cacheLock;
QHash<const QMetaObject *, bool> &cache()
{
    static QHash<const QMetaObject *, bool> answers;
    return answers;
}

} // namespace

bool lookUp(const QSqlDriver *driver)
{
#ifdef HETONG_HAVE_DLFCN
    if (!driver)
        return false;
    // The meta-object is data of the driver's class, so it lies in the shared
    // object (the plugin) that holds the driver.
    Dl_info info {};
    if (!dladdr(driver->metaObject(), &info) || !info.dli_fname || !*info.dli_fname)
        return false;
    void *object = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!object)
        return false;
    // dlsym() through the object's handle resolves the name as the object's
    // own code does: in the object, then in the libraries it needs. The
    // function found returns the address of its library's version text,
    // which is our text only when the library is ours. Comparing what the
    // two functions return, rather than their addresses, holds even where
    // our own code sees a function through a stub of the program.
    using Version = const char *(*)();
    const auto theirs = reinterpret_cast<Version>(dlsym(object, "sqlite3_libversion"));
    const bool same = theirs && theirs() == sqlite3_libversion();
    dlclose(object);
    return same;
#else
    Q_UNUSED(driver);
    return false;
#endif
}

bool sharedWith(const QSqlDriver *driver)
{
    const int answer = forced.load();
    if (answer >= 0)
        return answer == 1;
    if (!driver)
        return false;
    const QMetaObject *type = driver->metaObject();
    QMutexLocker locker(&cacheLock);
    const auto found = cache().constFind(type);
    if (found != cache().cend())
        return *found;
    const bool same = lookUp(driver);
    cache().insert(type, same);
    return same;
}

void force(std::optional<bool> answer)
{
    forced.store(answer ? int(*answer) : -1);
}

} // namespace SqliteLibrary
