#pragma once

// Collects the text of every statement the program's queries prepare and, at
// exit, writes the distinct ones with the backends they went to into
// $HETONG_STATEMENT_DIR/<program>.jsonl (one {"backend", "sql"} object per
// line). A text with pieces in which the dialects differ (SqlDialect) is also
// written as SQL Server would get it. The SQL Server syntax check reads these
// files.
namespace StatementLog {
// Starts collecting; safe to call more than once. Does nothing when the
// variable is not set.
void start();
} // namespace StatementLog
