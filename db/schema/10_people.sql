/*
 * People, cards, the enterprise structure, operators, program parameters,
 * registration terminals, groups and brigades.
 *
 * SQL dialect 1, default character set WIN1251: a DATE column holds a date and
 * a time of day. Keys said to be drawn by the writer come from the generators
 * named beside them; the keys the database assigns itself are given by the
 * BEFORE INSERT triggers at the end of this file.
 */

/* ---------------------------------------------------------------- people */

CREATE GENERATOR GEN_PERSONNEL;
CREATE GENERATOR GEN_HISTORY;
CREATE GENERATOR GEN_HIST_PCARD;

CREATE TABLE PERSONNEL (
    USER_ID        INTEGER NOT NULL,      /* GEN_PERSONNEL */
    INDICATION     VARCHAR(1),            /* "1" staff */
    ORG_ID         INTEGER,
    F_NAME         VARCHAR(64),           /* surname */
    S_NAME         VARCHAR(64),           /* first name */
    M_NAME         VARCHAR(64),           /* patronymic */
    DEPARTMENT_ID  INTEGER,               /* DEPARTMENT.CODE */
    PROFESSION_ID  INTEGER,               /* PROFESSION.PROFESSION_ID, 0 = none */
    TABN           VARCHAR(32),           /* personnel number */
    CLI_KIND       INTEGER,               /* CLITYPES.CLI_KIND */
    CLI_N          INTEGER,               /* CLITAB.N of the pass held now */
    W_PHONE        VARCHAR(10),
    H_PHONE        VARCHAR(10),
    M_PHONE        VARCHAR(20),
    DATE_BRS       TIMESTAMP,
    H_ADDR         VARCHAR(64),
    P_NUM          VARCHAR(50),
    P_ISSUED       VARCHAR(200),
    P_ISSUEDAY     TIMESTAMP,
    REGISTRATION   VARCHAR(100),
    LEVEL_KD       INTEGER,               /* access level kept while the pass is blocked */
    CARD_STS       SMALLINT,              /* 0 not issued, 1 issued, 2 blocked, 3 blocked with delay */
    GETTINGDATE    TIMESTAMP,
    LOST_KD        VARCHAR(2),
    BLACK_LIST     VARCHAR(1),
    VIP            VARCHAR(1),
    NUM            VARCHAR(32),
    TOPER          SMALLINT,              /* 1 = may confirm passes */
    CONSTRAINT PK_PERSONNEL PRIMARY KEY (USER_ID)
);
CREATE INDEX PERSONNEL_TABN ON PERSONNEL (TABN);
CREATE INDEX PERSONNEL_CLI_N ON PERSONNEL (CLI_N);
CREATE INDEX PERSONNEL_DEP ON PERSONNEL (DEPARTMENT_ID);
CREATE INDEX PERSONNEL_NAMES ON PERSONNEL (F_NAME, S_NAME);

CREATE TABLE PERSONNEL_PHOTOS (
    USER_ID  INTEGER NOT NULL,
    PHOTO    BLOB SUB_TYPE 0,             /* JPEG file bytes */
    CONSTRAINT PK_PERSONNEL_PHOTOS PRIMARY KEY (USER_ID)
);

CREATE TABLE PERS_HISTORY (
    CODE           INTEGER NOT NULL,      /* GEN_HISTORY */
    USER_ID        INTEGER,
    DATE_START     TIMESTAMP,
    DATE_END       TIMESTAMP,                  /* null while the period is open */
    DEPARTMENT_ID  INTEGER,
    PROFESSION_ID  INTEGER,
    REASON         SMALLINT,              /* null ordinary, 2 transfer, 3 dismissal */
    NAKAZ          VARCHAR(50),
    CONSTRAINT PK_PERS_HISTORY PRIMARY KEY (CODE)
);
CREATE INDEX PERS_HISTORY_USER ON PERS_HISTORY (USER_ID, DATE_START);
CREATE INDEX PERS_HISTORY_DEP ON PERS_HISTORY (DEPARTMENT_ID, DATE_START);

/* ----------------------------------------------------------------- cards */

CREATE GENERATOR GEN_CLITAB_N;

/* Shared with the access-control system, which opens doors by CODE and LEVEL_KD. */
CREATE TABLE CLITAB (
    N             INTEGER NOT NULL,       /* assigned by trigger CLITAB_BI */
    CODE          INTEGER,                /* card code as a signed 32-bit number */
    NUM_KD        VARCHAR(8),             /* the same code, upper-case hexadecimal */
    LEVEL_KD      SMALLINT,               /* 1..32, 32 = opens nothing */
    BLOCK         DOUBLE PRECISION,
    F_NAME        VARCHAR(64),
    S_NAME        VARCHAR(64),
    M_NAME        VARCHAR(64),
    NUMBER_       VARCHAR(32),
    DEPAR         VARCHAR(64),
    JOB           VARCHAR(64),
    OFF_KD        VARCHAR(64),
    CLI_KIND      SMALLINT,
    DATE_BRS      TIMESTAMP,
    DATE_KD       TIMESTAMP,
    ISSUEDAY      TIMESTAMP,
    SERNO         VARCHAR(50),
    ISSUED        VARCHAR(50),
    H_ADDR        VARCHAR(100),
    H_PHONE       VARCHAR(20),
    W_PHON        VARCHAR(20),
    REGISTRATION  VARCHAR(100),
    PURPOSE       VARCHAR(100),
    LOST_KD       VARCHAR(10),
    CONSTRAINT PK_CLITAB PRIMARY KEY (N)
);
CREATE INDEX CLITAB_CODE ON CLITAB (CODE);
CREATE INDEX CLITAB_F_NAME ON CLITAB (F_NAME);

CREATE TABLE CLI_EXPIRE (
    CLI_N        INTEGER NOT NULL,        /* CLITAB.N */
    EXPDATETIME  TIMESTAMP,
    CONSTRAINT PK_CLI_EXPIRE PRIMARY KEY (CLI_N)
);

CREATE TABLE HIST_PCARD (
    HIST_ID       INTEGER NOT NULL,       /* GEN_HIST_PCARD */
    USER_ID       INTEGER,
    CLI_N         INTEGER,
    DATE_START    TIMESTAMP,
    DATE_END      TIMESTAMP,                   /* null while open */
    CARD_STS      SMALLINT,
    REASON        VARCHAR(1),             /* "0" faulty, "1" lost, "3" dismissal */
    FIO_OPER      VARCHAR(70),
    FIO_OPER_END  VARCHAR(70),
    CONSTRAINT PK_HIST_PCARD PRIMARY KEY (HIST_ID)
);
CREATE INDEX HIST_PCARD_USER ON HIST_PCARD (USER_ID, DATE_START);
CREATE INDEX HIST_PCARD_CLI ON HIST_PCARD (CLI_N);

CREATE GENERATOR G_CLITYPES_N;

CREATE TABLE CLITYPES (
    CLI_KIND    INTEGER NOT NULL,         /* assigned by trigger CLITYPES_BI */
    KIND_OPIS   VARCHAR(100),
    INDICATION  VARCHAR(1),               /* "1" staff, "4" visitors */
    CONSTRAINT PK_CLITYPES PRIMARY KEY (CLI_KIND)
);

/* ------------------------------------------------------------- structure */

CREATE GENERATOR GEN_DEPJOB;

CREATE TABLE DEPARTMENT (
    CODE        INTEGER NOT NULL,         /* GEN_DEPJOB */
    NAME        VARCHAR(64),
    FULL_NAME   VARCHAR(255),
    CYPHER      VARCHAR(10),
    DATE_START  TIMESTAMP,
    DATE_END    TIMESTAMP,
    REP         VARCHAR(1),
    CONSTRAINT PK_DEPARTMENT PRIMARY KEY (CODE)
);
CREATE INDEX DEPARTMENT_NAME ON DEPARTMENT (NAME);

CREATE TABLE PROFESSION (
    PROFESSION_ID  INTEGER NOT NULL,      /* GEN_DEPJOB */
    NAME           VARCHAR(64),
    FULL_NAME      VARCHAR(100),
    CYPHER         VARCHAR(10),
    DATE_START     TIMESTAMP,
    DATE_END       TIMESTAMP,
    CONSTRAINT PK_PROFESSION PRIMARY KEY (PROFESSION_ID)
);
CREATE INDEX PROFESSION_NAME ON PROFESSION (NAME);

/* The enterprise tree; rewritten whole on save, so it has no key. */
CREATE TABLE STRUCTURE (
    CHILD_ID   INTEGER,                   /* DEPARTMENT.CODE of the node */
    PARENT_ID  INTEGER,                   /* null or 0 at the top */
    POS        INTEGER                    /* depth-first running number from 0 */
);
CREATE INDEX STRUCTURE_PARENT ON STRUCTURE (PARENT_ID, POS);
CREATE INDEX STRUCTURE_CHILD ON STRUCTURE (CHILD_ID);

/* ------------------------------------------------------------- operators */

CREATE GENERATOR TKEEPERS_GEN;

CREATE TABLE TIMEKEEPERS (
    CODE      INTEGER NOT NULL,           /* TKEEPERS_GEN; 1 = the senior operator */
    F_NAME    VARCHAR(64),
    S_NAME    VARCHAR(64),
    M_NAME    VARCHAR(64),
    NICKNAME  VARCHAR(25),                /* login name */
    PASSW     VARCHAR(128),               /* salted password hash */
    PRIV      VARCHAR(255),               /* rights, scrambled */
    DEP       VARCHAR(1000),              /* "ALL" or department codes joined by commas */
    CONSTRAINT PK_TIMEKEEPERS PRIMARY KEY (CODE)
);

/* ------------------------------------------------------------ parameters */

/* Exactly one row, modified only. */
CREATE TABLE KORV_PARAMS (
    TFIRE           INTEGER,              /* employee kind of dismissed persons (null reads as 4) */
    RULANG          VARCHAR(1),
    NMDAY           VARCHAR(10),
    NMEV            VARCHAR(10),
    NMNIGHT         VARCHAR(10),
    NMOVER          VARCHAR(10),
    NMWEND          VARCHAR(10),
    NMNN            VARCHAR(10),
    NMNUV           VARCHAR(10),
    MULTIDIN        VARCHAR(1),
    DOUPDATE        VARCHAR(1),
    NEWVERSIONPASS  VARCHAR(255),
    LASTMINVERSION  SMALLINT,
    LASTRELEASE     SMALLINT,
    LASTBUILD       INTEGER
);

/* Night and evening hours: exactly one row. */
CREATE TABLE ADDWORKTIME (
    FNIGHT  VARCHAR(1),
    NBEG    TIMESTAMP,                         /* start, time of day */
    NALL    TIMESTAMP,                         /* length as a time of day */
    FEVEN   VARCHAR(1),
    EBEG    TIMESTAMP,
    EALL    TIMESTAMP,
    ENAME   VARCHAR(40),
    FNOOUT  VARCHAR(1)
);

/* ------------------------------------------------------------- terminals */

CREATE GENERATOR TERMINAL_GEN;

CREATE TABLE KORV_TERMINAL (
    CODE          INTEGER NOT NULL,       /* TERMINAL_GEN */
    NAIM          VARCHAR(50),
    COMP          VARCHAR(50),            /* network name of the computer */
    CONFIRM       SMALLINT,
    SNS_N         INTEGER,
    TPCAM         SMALLINT,               /* 0 none, 1 web camera, 2 IP camera */
    IP_ADDR_CAM   VARCHAR(25),
    SNAPSHOTFILE  VARCHAR(100),
    C_USER        VARCHAR(50),
    C_PSW         VARCHAR(50),
    X1            INTEGER,
    X2            INTEGER,
    Y1            INTEGER,
    Y2            INTEGER,
    PRESSURE      SMALLINT,               /* JPEG quality 1..100 */
    CONSTRAINT PK_KORV_TERMINAL PRIMARY KEY (CODE)
);

/* ----------------------------------------------------- groups, brigades */

CREATE GENERATOR CLIGR_GEN;
CREATE GENERATOR BRIG_GEN;
CREATE GENERATOR CLI_GEN_BRIG;

CREATE TABLE CLIGROUP (
    CODE  INTEGER NOT NULL,               /* CLIGR_GEN */
    NAIM  VARCHAR(255),
    CONSTRAINT PK_CLIGROUP PRIMARY KEY (CODE)
);

/* One row per employee, kept so by the writers. */
CREATE TABLE CLI_IN_GR (
    USER_ID  INTEGER,
    COD_GR   INTEGER                      /* CLIGROUP.CODE */
);
CREATE INDEX CLI_IN_GR_USER ON CLI_IN_GR (USER_ID);
CREATE INDEX CLI_IN_GR_GROUP ON CLI_IN_GR (COD_GR);

CREATE TABLE BRIGTAB (
    CODE     INTEGER NOT NULL,            /* BRIG_GEN */
    KOD      VARCHAR(8),
    NAIM     VARCHAR(50),
    COD_DEP  INTEGER,
    CONSTRAINT PK_BRIGTAB PRIMARY KEY (CODE)
);
CREATE INDEX BRIGTAB_DEP ON BRIGTAB (COD_DEP);

CREATE TABLE CLI_IN_BRIG (
    CODE        INTEGER NOT NULL,         /* CLI_GEN_BRIG */
    COD_BRIG    INTEGER,
    USER_ID     INTEGER,
    DATE_START  TIMESTAMP,
    DATE_END    TIMESTAMP,                     /* null while open */
    CONSTRAINT PK_CLI_IN_BRIG PRIMARY KEY (CODE)
);
CREATE INDEX CLI_IN_BRIG_USER ON CLI_IN_BRIG (USER_ID, DATE_START);
CREATE INDEX CLI_IN_BRIG_BRIG ON CLI_IN_BRIG (COD_BRIG, DATE_START);

/* ------------------------------------------- keys assigned by the database */

SET TERM ^ ;

CREATE TRIGGER CLITAB_BI FOR CLITAB
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
    IF (NEW.N IS NULL OR NEW.N = 0) THEN
        NEW.N = GEN_ID(GEN_CLITAB_N, 1);
END^

CREATE TRIGGER CLITYPES_BI FOR CLITYPES
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
    IF (NEW.CLI_KIND IS NULL OR NEW.CLI_KIND = 0) THEN
        NEW.CLI_KIND = GEN_ID(G_CLITYPES_N, 1);
END^

SET TERM ; ^
