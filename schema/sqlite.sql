-- Schema of the embedded SQLite database. Kept in step with postgres.sql and sqlserver.sql.
-- Dates are date-time values; a date without a time of day is midnight.
-- Amounts are floating-point yuan.

CREATE TABLE h_htb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    cjmc TEXT,
    khmc TEXT,
    htbh TEXT,
    qddz TEXT,
    qdrq DATETIME,
    bdmc1 TEXT,
    bdmc2 TEXT,
    bdmc3 TEXT,
    bdmc4 TEXT,
    bdmc5 TEXT,
    gg1 TEXT,
    gg2 TEXT,
    gg3 TEXT,
    gg4 TEXT,
    gg5 TEXT,
    dw1 TEXT,
    dw2 TEXT,
    dw3 TEXT,
    dw4 TEXT,
    dw5 TEXT,
    sl1 REAL,
    sl2 REAL,
    sl3 REAL,
    sl4 REAL,
    sl5 REAL,
    dj1 REAL,
    dj2 REAL,
    dj3 REAL,
    dj4 REAL,
    dj5 REAL,
    je1 REAL,
    je2 REAL,
    je3 REAL,
    je4 REAL,
    je5 REAL,
    zsl REAL,
    zje REAL,
    jhts TEXT,
    zy TEXT,
    jhfs TEXT,
    yffs TEXT,
    jsfs TEXT,
    qtyd TEXT,
    bzsm TEXT,
    khmc2 TEXT,
    khdz TEXT,
    frdb TEXT,
    wtdlr TEXT,
    khdh TEXT,
    khcz TEXT,
    khyh TEXT,
    khkh TEXT,
    khyzbm TEXT,
    nf TEXT,
    yf TEXT,
    rr TEXT,
    czy TEXT,
    bx TEXT,
    djje REAL,
    zddjh TEXT,
    tqts TEXT,
    djsm TEXT,
    jhrq DATETIME,
    wfkje REAL,
    bzsm2 TEXT,
    cjdh TEXT,
    cjcz TEXT,
    sfwc TEXT DEFAULT '否'
);

CREATE TABLE h_hkb (
    zddh TEXT,
    sddh TEXT,
    htbh TEXT,
    zy TEXT,
    hkje REAL,
    djrq DATETIME,
    czy TEXT,
    khdh TEXT,
    khmc TEXT,
    bz TEXT,
    xcrq DATETIME
);

CREATE TABLE h_khxxb (
    khmc TEXT,
    khdz TEXT,
    frdb TEXT,
    wtdbr TEXT,
    khdh TEXT,
    khcz TEXT,
    khyh TEXT,
    yhkh TEXT,
    yzbm TEXT,
    djh TEXT
);

CREATE TABLE h_spmcb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    spmc TEXT,
    gg TEXT,
    dw TEXT,
    dj REAL,
    pyzjh TEXT
);

CREATE TABLE x_jyb (
    khmc TEXT,
    cpmc TEXT,
    xhgg TEXT,
    dj REAL
);

CREATE TABLE h_zyb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    zy TEXT
);

CREATE TABLE x_zyb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    zymc TEXT
);

CREATE TABLE h_cjxx (
    wtdbr TEXT,
    qyfzr TEXT,
    lxdh TEXT
);

CREATE TABLE h_htbdy (
    cjmc TEXT,
    khmc TEXT,
    htbh TEXT,
    qddz TEXT,
    qdrq DATETIME,
    bdmc1 TEXT,
    bdmc2 TEXT,
    bdmc3 TEXT,
    bdmc4 TEXT,
    bdmc5 TEXT,
    gg1 TEXT,
    gg2 TEXT,
    gg3 TEXT,
    gg4 TEXT,
    gg5 TEXT,
    dw1 TEXT,
    dw2 TEXT,
    dw3 TEXT,
    dw4 TEXT,
    dw5 TEXT,
    sl1 TEXT,
    sl2 TEXT,
    sl3 TEXT,
    sl4 TEXT,
    sl5 TEXT,
    dj1 TEXT,
    dj2 TEXT,
    dj3 TEXT,
    dj4 TEXT,
    dj5 TEXT,
    je1 TEXT,
    je2 TEXT,
    je3 TEXT,
    je4 TEXT,
    je5 TEXT,
    zsl TEXT,
    zje TEXT,
    jhts TEXT,
    zy TEXT,
    jhfs TEXT,
    yffs TEXT,
    jsfs TEXT,
    qtyd TEXT,
    bzsm TEXT,
    khmc2 TEXT,
    khdz TEXT,
    frdb TEXT,
    wtdlr TEXT,
    khdh TEXT,
    khcz TEXT,
    khyh TEXT,
    khkh TEXT,
    khyzbm TEXT,
    nf TEXT,
    yf TEXT,
    rr TEXT,
    czy TEXT,
    bx TEXT,
    djje TEXT,
    zddjh TEXT,
    cjdbr TEXT,
    cjfzr TEXT,
    cjlxdh TEXT,
    tqts TEXT,
    jhfs2 TEXT,
    jhfs3 TEXT,
    yffs2 TEXT,
    djjedx TEXT,
    djsm TEXT,
    bzsm2 TEXT,
    cjdh TEXT,
    cjcz TEXT,
    zjex TEXT
);

CREATE TABLE userk (
    dm TEXT COLLATE NOCASE,
    loginuser TEXT,
    userid TEXT,
    pd TEXT,
    grant1 TEXT
);

CREATE TABLE zf_sfxmb (
    sfmc TEXT,
    sflx TEXT,
    dj INTEGER
);

-- The change history: one row per stored change of business data, written in
-- the transaction of the change.
CREATE TABLE h_xgjl (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sj DATETIME DEFAULT (datetime('now','localtime')),
    czy TEXT,
    jqm TEXT,
    bm TEXT,
    jlh TEXT,
    dz TEXT,
    nr TEXT
);

CREATE UNIQUE INDEX ux_userk_dm ON userk (dm);
CREATE UNIQUE INDEX ux_h_hkb_zddh ON h_hkb (zddh);
CREATE UNIQUE INDEX ux_h_khxxb_djh ON h_khxxb (djh);
CREATE UNIQUE INDEX ux_h_htb_zddjh ON h_htb (zddjh);
CREATE UNIQUE INDEX ux_h_htb_htbh ON h_htb (htbh);
-- The contract list orders by buyer and signing date, and counts and sums
-- the amounts of a buyer's contracts: this index answers both without
-- reading the table.
CREATE INDEX ix_h_htb_khmc_qdrq_zje ON h_htb (khmc, qdrq, zje);
CREATE INDEX ix_h_htb_qdrq ON h_htb (qdrq);
CREATE INDEX ix_h_htb_jhrq ON h_htb (jhrq);
CREATE INDEX ix_h_hkb_htbh ON h_hkb (htbh);
CREATE INDEX ix_h_hkb_khmc ON h_hkb (khmc);
CREATE INDEX ix_h_hkb_djrq ON h_hkb (djrq);
-- The home screen's monthly, overdue and due sums read these indexes alone.
CREATE INDEX ix_h_htb_qdrq_zje ON h_htb (qdrq, zje);
CREATE INDEX ix_h_htb_jhrq_wfkje_zje ON h_htb (jhrq, wfkje, zje);
CREATE INDEX ix_h_hkb_djrq_hkje ON h_hkb (djrq, hkje);
CREATE INDEX ix_h_khxxb_khmc ON h_khxxb (khmc);
CREATE INDEX ix_h_spmcb_gg ON h_spmcb (gg);
CREATE INDEX ix_h_spmcb_pyzjh ON h_spmcb (pyzjh);
CREATE INDEX ix_x_jyb_khmc ON x_jyb (khmc);
CREATE INDEX ix_h_xgjl_bm_jlh ON h_xgjl (bm, jlh);
CREATE INDEX ix_h_xgjl_sj ON h_xgjl (sj);
