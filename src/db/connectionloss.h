#pragma once

#include <QString>

class Tdbhouse;

namespace ConnectionLoss {

// What the operator is told when a connection of one's own to the database
// `beside` works on could not be opened (a read or import beside the
// window): when beside has lost its connection as well (the server stopped,
// the network failed), the lost-connection message every command gives;
// otherwise message, the open failure's reason. Asks beside's connection.
QString ownConnectionFailure(Tdbhouse *beside, const QString &message);

} // namespace ConnectionLoss
