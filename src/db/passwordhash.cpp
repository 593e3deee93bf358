/*
 * Hashes passwords with libsodium and checks typed ones against what is stored. hash() and
 * verify() both go through ensureSodium() first, and verify() asks isHash() whether to run the
 * argon2id check or compare plain bytes.
 */
#include "passwordhash.h"

#include "dberror.h"
#include "textformat.h"

#include <sodium.h>

#include <QByteArray>

namespace {

bool g_minimalCost = false;

void ensureSodium()
{
    // The static runs sodium_init() once, on the first call; it gives 1 when the library was
    // already initialised, hence >= 0.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DbError(QStringLiteral("libsodium cannot be initialised"));
}

} // namespace

namespace PasswordHash {

QString hash(const QString &password)
{
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const unsigned long long ops
        = g_minimalCost ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem
        = g_minimalCost ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), ops, mem) != 0)
        throw DbError(QStringLiteral("out of memory while hashing a password"));
    // The hash string is zero-terminated ASCII, so Latin-1 loses nothing.
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool verify(const QString &stored, const QString &typed)
{
    ensureSodium();
    const QByteArray pw = typed.toUtf8();
    if (isHash(stored)) {
        const QByteArray h = stored.toLatin1();
        return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
    }
    const QByteArray plain = stored.toUtf8();
    // An empty stored text matches nothing, not even an empty password. Sizes must agree because
    // sodium_memcmp reads one length from both.
    if (plain.isEmpty() || plain.size() != pw.size())
        return false;
    return sodium_memcmp(plain.constData(), pw.constData(), size_t(pw.size())) == 0;
}

void useMinimalCostForTests()
{
    g_minimalCost = true;
}

bool isUsable(const QString &password)
{
    return !password.isEmpty() && password.size() <= 7
        && TextFormat::parseInt32(password).has_value();
}

} // namespace PasswordHash
