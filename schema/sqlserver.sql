-- Schema of a SQL Server database. Kept in step with sqlite.sql and postgres.sql.
-- Dates are date-time values; a date without a time of day is midnight.
-- Amounts are floating-point yuan.

CREATE TABLE h_htb (
    iid int IDENTITY(1,1) PRIMARY KEY,
    cjmc nvarchar(255),
    khmc nvarchar(255),
    htbh nvarchar(255),
    qddz nvarchar(255),
    qdrq datetime,
    bdmc1 nvarchar(255),
    bdmc2 nvarchar(255),
    bdmc3 nvarchar(255),
    bdmc4 nvarchar(255),
    bdmc5 nvarchar(255),
    gg1 nvarchar(255),
    gg2 nvarchar(255),
    gg3 nvarchar(255),
    gg4 nvarchar(255),
    gg5 nvarchar(255),
    dw1 nvarchar(255),
    dw2 nvarchar(255),
    dw3 nvarchar(255),
    dw4 nvarchar(255),
    dw5 nvarchar(255),
    sl1 float,
    sl2 float,
    sl3 float,
    sl4 float,
    sl5 float,
    dj1 float,
    dj2 float,
    dj3 float,
    dj4 float,
    dj5 float,
    je1 float,
    je2 float,
    je3 float,
    je4 float,
    je5 float,
    zsl float,
    zje float,
    jhts nvarchar(255),
    zy nvarchar(255),
    jhfs nvarchar(255),
    yffs nvarchar(255),
    jsfs nvarchar(255),
    qtyd nvarchar(max),
    bzsm nvarchar(255),
    khmc2 nvarchar(255),
    khdz nvarchar(255),
    frdb nvarchar(255),
    wtdlr nvarchar(255),
    khdh nvarchar(255),
    khcz nvarchar(255),
    khyh nvarchar(255),
    khkh nvarchar(255),
    khyzbm nvarchar(255),
    nf nvarchar(255),
    yf nvarchar(255),
    rr nvarchar(255),
    czy nvarchar(255),
    bx nvarchar(255),
    djje float,
    zddjh nvarchar(255),
    tqts nvarchar(255),
    djsm nvarchar(255),
    jhrq datetime,
    wfkje float,
    bzsm2 nvarchar(255),
    cjdh nvarchar(255),
    cjcz nvarchar(255),
    sfwc nvarchar(255) DEFAULT N'否'
);

CREATE TABLE h_hkb (
    zddh nvarchar(255),
    sddh nvarchar(255),
    htbh nvarchar(255),
    zy nvarchar(255),
    hkje float,
    djrq datetime,
    czy nvarchar(255),
    khdh nvarchar(255),
    khmc nvarchar(255),
    bz nvarchar(255),
    xcrq datetime
);

CREATE TABLE h_khxxb (
    khmc nvarchar(255),
    khdz nvarchar(255),
    frdb nvarchar(255),
    wtdbr nvarchar(255),
    khdh nvarchar(255),
    khcz nvarchar(255),
    khyh nvarchar(255),
    yhkh nvarchar(255),
    yzbm nvarchar(255),
    djh nvarchar(255)
);

CREATE TABLE h_spmcb (
    iid int IDENTITY(1,1) PRIMARY KEY,
    spmc nvarchar(255),
    gg nvarchar(255),
    dw nvarchar(255),
    dj float,
    pyzjh nvarchar(255)
);

CREATE TABLE x_jyb (
    khmc nvarchar(255),
    cpmc nvarchar(255),
    xhgg nvarchar(255),
    dj float
);

CREATE TABLE h_zyb (
    iid int IDENTITY(1,1) PRIMARY KEY,
    zy nvarchar(max)
);

CREATE TABLE x_zyb (
    iid int IDENTITY(1,1) PRIMARY KEY,
    zymc nvarchar(255)
);

CREATE TABLE h_cjxx (
    wtdbr nvarchar(255),
    qyfzr nvarchar(255),
    lxdh nvarchar(255)
);

CREATE TABLE h_htbdy (
    cjmc nvarchar(255),
    khmc nvarchar(255),
    htbh nvarchar(255),
    qddz nvarchar(255),
    qdrq datetime,
    bdmc1 nvarchar(255),
    bdmc2 nvarchar(255),
    bdmc3 nvarchar(255),
    bdmc4 nvarchar(255),
    bdmc5 nvarchar(255),
    gg1 nvarchar(255),
    gg2 nvarchar(255),
    gg3 nvarchar(255),
    gg4 nvarchar(255),
    gg5 nvarchar(255),
    dw1 nvarchar(255),
    dw2 nvarchar(255),
    dw3 nvarchar(255),
    dw4 nvarchar(255),
    dw5 nvarchar(255),
    sl1 nvarchar(255),
    sl2 nvarchar(255),
    sl3 nvarchar(255),
    sl4 nvarchar(255),
    sl5 nvarchar(255),
    dj1 nvarchar(255),
    dj2 nvarchar(255),
    dj3 nvarchar(255),
    dj4 nvarchar(255),
    dj5 nvarchar(255),
    je1 nvarchar(255),
    je2 nvarchar(255),
    je3 nvarchar(255),
    je4 nvarchar(255),
    je5 nvarchar(255),
    zsl nvarchar(255),
    zje nvarchar(255),
    jhts nvarchar(255),
    zy nvarchar(max),
    jhfs nvarchar(255),
    yffs nvarchar(255),
    jsfs nvarchar(255),
    qtyd nvarchar(max),
    bzsm nvarchar(255),
    khmc2 nvarchar(255),
    khdz nvarchar(255),
    frdb nvarchar(255),
    wtdlr nvarchar(255),
    khdh nvarchar(255),
    khcz nvarchar(255),
    khyh nvarchar(255),
    khkh nvarchar(255),
    khyzbm nvarchar(255),
    nf nvarchar(255),
    yf nvarchar(255),
    rr nvarchar(255),
    czy nvarchar(255),
    bx nvarchar(255),
    djje nvarchar(255),
    zddjh nvarchar(255),
    cjdbr nvarchar(255),
    cjfzr nvarchar(255),
    cjlxdh nvarchar(255),
    tqts nvarchar(255),
    jhfs2 nvarchar(255),
    jhfs3 nvarchar(255),
    yffs2 nvarchar(255),
    djjedx nvarchar(255),
    djsm nvarchar(255),
    bzsm2 nvarchar(255),
    cjdh nvarchar(255),
    cjcz nvarchar(255),
    zjex nvarchar(255)
);

CREATE TABLE userk (
    dm nvarchar(50),
    loginuser nvarchar(255),
    userid nvarchar(255),
    pd nvarchar(255),
    grant1 nvarchar(255)
);

CREATE TABLE zf_sfxmb (
    sfmc nvarchar(255),
    sflx nvarchar(255),
    dj int
);

-- The change history: one row per stored change of business data, written in
-- the transaction of the change.
CREATE TABLE h_xgjl (
    id int IDENTITY(1,1) PRIMARY KEY,
    sj datetime DEFAULT CURRENT_TIMESTAMP,
    czy nvarchar(255),
    jqm nvarchar(255),
    bm nvarchar(255),
    jlh nvarchar(255),
    dz nvarchar(255),
    nr nvarchar(max)
);

CREATE UNIQUE INDEX ux_userk_dm ON userk (dm);
CREATE UNIQUE INDEX ux_h_hkb_zddh ON h_hkb (zddh);
CREATE UNIQUE INDEX ux_h_khxxb_djh ON h_khxxb (djh);
CREATE UNIQUE INDEX ux_h_htb_zddjh ON h_htb (zddjh);
CREATE UNIQUE INDEX ux_h_htb_htbh ON h_htb (htbh);
CREATE INDEX ix_h_htb_khmc ON h_htb (khmc);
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
