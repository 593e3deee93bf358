#!/usr/bin/env node
// Checks that SQL Server would accept what the client sends it, as far as a
// parser can tell without a server: the schema script as a whole, and every
// statement the tests saw sent unchanged on SQLite and on PostgreSQL (such a
// text goes to SQL Server as it is) or on SQL Server itself.
//
//   node check.js --schema schema/sqlserver.sql --statements build/statements
//
// Exit status: 0 all parsed, 1 a statement failed, 77 the parser is not
// installed (npm ci in this folder; ./dev test does it).
'use strict';

const fs = require('fs');
const path = require('path');

let Parser;
try {
    ({ Parser } = require('node-sql-parser'));
} catch (e) {
    console.log('node-sql-parser is not installed: run npm ci in ' + __dirname);
    process.exit(process.env.CI === 'true' ? 1 : 77);
}

const args = {};
for (let i = 2; i < process.argv.length; i += 2)
    args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];

const parser = new Parser();
const dialect = { database: 'transactsql' };

// Transaction control the parser does not know; SQL Server's own grammar for
// these is narrow enough to check by pattern.
const control = [
    /^\s*(BEGIN|COMMIT|ROLLBACK|SAVE)\s+TRAN(SACTION)?(\s+\w+)?\s*;?\s*$/i,
    /^\s*IF\s+@@TRANCOUNT\s*>\s*0\s+(COMMIT|ROLLBACK)(\s+TRAN(SACTION)?)?(\s+\w+)?\s*;?\s*$/i,
    /^\s*SELECT\s+@@TRANCOUNT(\s+AS\s+\w+)?\s*$/i,
    /^\s*SET\s+TRANSACTION\s+ISOLATION\s+LEVEL\s+(READ\s+(UN)?COMMITTED|REPEATABLE\s+READ|SNAPSHOT|SERIALIZABLE)\s*;?\s*$/i,
];

// Constructs the parser lets through although SQL Server has none of them.
// String literals are blanked first, so these are only found in the SQL.
const foreign = [
    [/\blimit\s+\d|\blimit\s+:/i, 'LIMIT (SQL Server uses TOP or OFFSET ... FETCH)'],
    [/\|\|/, '|| (SQL Server concatenates with +)'],
    [/\bilike\b/i, 'ILIKE'],
    [/\breturning\b/i, 'RETURNING (SQL Server uses OUTPUT)'],
    [/\bon\s+conflict\b/i, 'ON CONFLICT'],
];

function problem(sql) {
    if (control.some((re) => re.test(sql)))
        return null;
    const bare = sql.replace(/'(?:[^']|'')*'/g, "''");
    for (const [re, what] of foreign) {
        if (re.test(bare))
            return what;
    }
    // Positional parameters (the bulk writers' "?") as named ones, which the
    // parser knows.
    const named = sql.split(/('(?:[^']|'')*')/)
                      .map((part, i) => (i % 2 ? part : part.replace(/\?/g, ':p')))
                      .join('')
                      // SQL Server's LIKE takes "ESCAPE 'c'", which the parser
                      // does not know; the pattern before it is checked as is.
                      .replace(/(\blike\s+(?::\w+|'(?:[^']|'')*'))\s+escape\s+'(?:[^']|'')'/gi, '$1');
    try {
        parser.astify(named, dialect);
        return null;
    } catch (e) {
        return e.message.split('\n')[0].slice(0, 200);
    }
}

let failures = 0;
let checked = 0;

function report(where, sql, why) {
    ++failures;
    console.log(`FAIL ${where}: ${why}\n    ${sql.replace(/\n/g, '\n    ')}`);
}

if (args.schema) {
    const text = fs.readFileSync(args.schema, 'utf8');
    const why = problem(text);
    if (why)
        report(args.schema, '(the whole script)', why);
    ++checked;
}

// backend sets per statement text, from every program's file
const seen = new Map();
if (args.statements && fs.existsSync(args.statements)) {
    for (const name of fs.readdirSync(args.statements)) {
        if (!name.endsWith('.jsonl'))
            continue;
        const lines = fs.readFileSync(path.join(args.statements, name), 'utf8').split('\n');
        for (const line of lines) {
            if (!line.trim())
                continue;
            const { backend, sql } = JSON.parse(line);
            if (!seen.has(sql))
                seen.set(sql, { backends: new Set(), program: name });
            seen.get(sql).backends.add(backend);
        }
    }
}

let portable = 0;
for (const [sql, { backends, program }] of seen) {
    // A text that ends with the first-rows clause of SQLite and PostgreSQL
    // reaches SQL Server carried to OFFSET ... FETCH, and that form is
    // recorded as SQL Server's own.
    const carried = /\slimit \d+$/.test(sql);
    const sent = backends.has('sqlserver')
        || (backends.has('sqlite') && backends.has('postgres') && !carried);
    if (!sent)
        continue;
    ++portable;
    ++checked;
    const why = problem(sql);
    if (why)
        report(program, sql, why);
}

console.log(`${checked} texts checked (${portable} statements of ${seen.size} seen), ${failures} failed`);
if (seen.size === 0)
    console.log('no statements were collected: run the other tests first (HETONG_STATEMENT_DIR)');
process.exit(failures ? 1 : 0);
