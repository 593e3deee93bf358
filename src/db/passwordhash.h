#pragma once

#include <QString>

// Operator passwords are stored only as salted argon2id hashes.
namespace PasswordHash {

QString hash(const QString &password);
bool isHash(const QString &stored);
// Whether typed matches what is stored: the hash, or a plain text stored by
// an older database (compared in constant time; the caller re-hashes it).
bool verify(const QString &stored, const QString &typed);

// Whether an operator can log in with the password: a whole number as the
// login reads it (digits, a minus sign in front at most), of at most seven
// characters. The operator window and the admin tool's reset both use it.
bool isUsable(const QString &password);

// Test programs hash with the smallest cost so that hundreds of databases
// can be made quickly; every stored hash names its own cost, so verifying
// is unaffected. The client never calls this.
void useMinimalCostForTests();

} // namespace PasswordHash
