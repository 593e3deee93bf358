#pragma once

#include "contractstore.h"

#include <QString>

class Tdbhouse;

// A change of the stored contract as its editor makes it after loading it:
// the buyer's address changed, to "…建国路<n>号".
ContractStore::SaveRequest editorSave(Tdbhouse *db, const QString &zddjh, int n);
