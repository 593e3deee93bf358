#pragma once

class Tdbhouse;

// hetong-admin upgrade: adds to the connected database the tables and indexes
// of the schema script that it lacks (the change history of older databases),
// leaving the data as it is; a second run finds nothing to do. Prints what it
// did; returns the exit status.
int runUpgrade(Tdbhouse &db);
