#pragma once

class Query;

// Runs an open list again with its last statement and values, so that it
// shows what an editor has just stored; a closed list stays closed. Returns
// whether the list was run.
bool reopenList(Query *list);
