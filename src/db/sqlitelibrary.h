#pragma once

#include <optional>

class QSqlDriver;

// Statements prepared on the SQLite driver's own handle are sound only while
// the driver runs on the SQLite library this program links: a driver with a
// copy of its own (Qt's builds for other systems bundle one) hands out
// connections that our copy of the library must never touch.
namespace SqliteLibrary {

// Whether the driver calls the very SQLite library this program calls: the
// shared object holding the driver resolves sqlite3_libversion() to a
// function that returns our version text, not a copy of it. False when that
// cannot be told (no dynamic loader, a driver not in a shared object).
// Looked up once per driver class.
bool sharedWith(const QSqlDriver *driver);

// The answer sharedWith() gives from now on, so that tests reach both sides
// of the decision; std::nullopt returns to the look-up.
void force(std::optional<bool> answer);

// The look-up itself, never forced and never cached.
bool lookUp(const QSqlDriver *driver);

} // namespace SqliteLibrary
