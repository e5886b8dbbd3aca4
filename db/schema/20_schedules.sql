/*
 * Schedule templates and employees' schedules, the calendar, deviations,
 * timesheet settings, the session scratch tables and the pass events.
 *
 * The stop-frame table ARC_IN_OUT is not created here: the checkpoint terminal
 * creates it when it first starts, and the office program offers the archive
 * report only once it exists.
 */

/* ----------------------------------------------------- schedule templates */

CREATE GENERATOR SH_GEN;
CREATE GENERATOR SMEN_GEN;
CREATE GENERATOR SHF_GEN;

CREATE TABLE SHABL (
    CODE    INTEGER NOT NULL,             /* SH_GEN */
    NAIM_K  VARCHAR(50),
    PERIOD  INTEGER,                      /* cycle length in days */
    R_IN    INTEGER,
    P_IN    INTEGER,
    R_OUT   INTEGER,
    P_OUT   INTEGER,
    MAX_AB  INTEGER,
    CONSTRAINT PK_SHABL PRIMARY KEY (CODE)
);

CREATE TABLE SMENA (
    CODE       INTEGER NOT NULL,          /* SMEN_GEN */
    NAIM_K     VARCHAR(50),
    COD_SH     INTEGER,                   /* SHABL.CODE */
    FLOAT_DIN  SMALLINT,                  /* 1 = floating lunch */
    CONSTRAINT PK_SMENA PRIMARY KEY (CODE)
);
CREATE INDEX SMENA_SHABL ON SMENA (COD_SH);

CREATE TABLE SH_FIELD (
    CODE       INTEGER NOT NULL,          /* SHF_GEN */
    COD_SMEN   INTEGER,                   /* SMENA.CODE */
    NPP        INTEGER,                   /* day of the cycle, 1..PERIOD */
    TIME_I     TIMESTAMP,
    TIME_ALL   TIMESTAMP,
    TIME_DIN1  TIMESTAMP,
    TIME_DIN2  TIMESTAMP,
    CONSTRAINT PK_SH_FIELD PRIMARY KEY (CODE)
);
CREATE INDEX SH_FIELD_SMENA ON SH_FIELD (COD_SMEN, NPP);

/* ------------------------------------------------- employees' schedules */

CREATE GENERATOR GR_GEN;
CREATE GENERATOR GEN_TIMETABLE;

CREATE TABLE GRAPHS (
    CODE       INTEGER NOT NULL,          /* GR_GEN */
    USER_ID    INTEGER,
    MON        TIMESTAMP,                      /* first day of the month, 00:00 */
    COD_SHABL  INTEGER,
    FLOAT_DIN  SMALLINT,
    COD_KONT   INTEGER,
    NORM_H     INTEGER,
    NORM_M     INTEGER,
    CONSTRAINT PK_GRAPHS PRIMARY KEY (CODE)
);
CREATE INDEX GRAPHS_USER_MON ON GRAPHS (USER_ID, MON);

/* Day rows of a month; a day off is a row whose four times are 00:00 of its date. */
CREATE TABLE TIMETABLE (
    CODE       INTEGER NOT NULL,          /* assigned by trigger TIMETABLE_BI */
    COD_GRAF   INTEGER,                   /* GRAPHS.CODE */
    DAT        TIMESTAMP,
    TIME_I     TIMESTAMP,
    TIME_ALL   TIMESTAMP,
    TIME_DIN1  TIMESTAMP,
    TIME_DIN2  TIMESTAMP,
    R_IN       INTEGER,
    P_IN       INTEGER,
    R_OUT      INTEGER,
    P_OUT      INTEGER,
    MAX_AB     INTEGER,
    COD_SMEN   INTEGER,
    CONSTRAINT PK_TIMETABLE PRIMARY KEY (CODE)
);
CREATE INDEX TIMETABLE_GRAF_DAT ON TIMETABLE (COD_GRAF, DAT);

/* Scratch day rows of the schedule builder, one per session number and day. */
CREATE TABLE BUFER (
    UID        INTEGER NOT NULL,          /* session number */
    NPP        INTEGER,
    DAT        TIMESTAMP NOT NULL,
    TIME_I     TIMESTAMP,
    TIME_ALL   TIMESTAMP,
    TIME_DIN1  TIMESTAMP,
    TIME_DIN2  TIMESTAMP,
    R_IN       INTEGER,
    P_IN       INTEGER,
    R_OUT      INTEGER,
    P_OUT      INTEGER,
    MAX_AB     INTEGER,
    COD_SMEN   INTEGER,
    CONSTRAINT PK_BUFER PRIMARY KEY (UID, DAT)
);

/* -------------------------------------------------------------- calendar */

CREATE GENERATOR GEN_HLDTAB;

CREATE TABLE HLDTAB (
    N      INTEGER NOT NULL,              /* assigned by trigger HLDTAB_BI */
    M      SMALLINT,                      /* month 1..12 */
    D      SMALLINT,                      /* day */
    OPIS   VARCHAR(32),
    BLOCK  DOUBLE PRECISION,
    CONSTRAINT PK_HLDTAB PRIMARY KEY (N)
);
CREATE INDEX HLDTAB_MD ON HLDTAB (M, D);

CREATE TABLE NEWWEEKEND (
    DAT  TIMESTAMP NOT NULL,
    CONSTRAINT PK_NEWWEEKEND PRIMARY KEY (DAT)
);

CREATE TABLE SUMMERTIME (
    DAT     TIMESTAMP NOT NULL,
    UPDOWN  SMALLINT,                     /* -1 one hour fewer, 1 one hour more */
    CONSTRAINT PK_SUMMERTIME PRIMARY KEY (DAT)
);

/* ------------------------------------------------------------ deviations */

CREATE GENERATOR T_AB_GEN;
CREATE GENERATOR AB_GEN;
CREATE GENERATOR GEN_LPASS;
CREATE GENERATOR GEN_OVER;

/* Further integer columns, one per timesheet type, are added by the administrator. */
CREATE TABLE TIPE_ABS (
    CODE    INTEGER NOT NULL,             /* T_AB_GEN */
    NAIM_K  VARCHAR(50),
    NAIM_D  VARCHAR(255),
    WTIME   VARCHAR(1),
    WDAY    VARCHAR(1),
    PDAY    VARCHAR(1),
    COLT13  INTEGER,                      /* TAB_REP_COL.CODE */
    COLP5   INTEGER,                      /* TAB_REP_COL.CODE */
    COLT3   INTEGER,                      /* TAB_REP_COL.CODE of the working-time use timesheet */
    CONSTRAINT PK_TIPE_ABS PRIMARY KEY (CODE)
);

CREATE TABLE ABSENCE (
    CODE     INTEGER NOT NULL,            /* AB_GEN */
    USER_ID  INTEGER,
    COD_ABS  INTEGER,                     /* TIPE_ABS.CODE */
    DAT_N    TIMESTAMP,
    DAT_K    TIMESTAMP,                        /* null reads as an open end */
    COMMENT  VARCHAR(255),
    CONSTRAINT PK_ABSENCE PRIMARY KEY (CODE)
);
CREATE INDEX ABSENCE_USER ON ABSENCE (USER_ID, DAT_N);

CREATE TABLE LEAVEPASS (
    CODE      INTEGER NOT NULL,           /* GEN_LPASS */
    USER_ID   INTEGER,
    TYPEPASS  VARCHAR(1),                 /* "0" paid, "1" unpaid */
    NDOC      VARCHAR(10),
    DATBEG    TIMESTAMP,
    DATEND    TIMESTAMP,
    REASON    VARCHAR(255),
    CONSTRAINT PK_LEAVEPASS PRIMARY KEY (CODE)
);
CREATE INDEX LEAVEPASS_USER ON LEAVEPASS (USER_ID, DATBEG);

CREATE TABLE OVERTIME (
    CODE      INTEGER NOT NULL,           /* GEN_OVER */
    USER_ID   INTEGER,
    DAT       TIMESTAMP,
    TYPEOVER  VARCHAR(1),                 /* "0" before the shift, "1" after it, "2" day off */
    DATBEG    TIMESTAMP,
    DATEND    TIMESTAMP,
    REASON    VARCHAR(255),
    CONSTRAINT PK_OVERTIME PRIMARY KEY (CODE)
);
CREATE INDEX OVERTIME_USER_DAT ON OVERTIME (USER_ID, DAT);

/* Control-zone sensors, kept by the access-control system. */
CREATE TABLE D_IN_KONT (
    COD_KONT  INTEGER,
    SNS_N     INTEGER
);
CREATE INDEX D_IN_KONT_KONT ON D_IN_KONT (COD_KONT);

/* ---------------------------------------------------- timesheet settings */

CREATE GENERATOR GEN_TAB_REP;

CREATE TABLE TAB_REP (
    CODE      INTEGER NOT NULL,           /* GEN_TAB_REP */
    NAIM_K    VARCHAR(50),
    COL_TABS  VARCHAR(20),                /* a column of TIPE_ABS */
    FIX_REP   VARCHAR(1),                 /* "1" = standard type */
    CONSTRAINT PK_TAB_REP PRIMARY KEY (CODE)
);

CREATE TABLE TAB_REP_COL (
    CODE     INTEGER NOT NULL,            /* GEN_TAB_REP */
    COD_TR   INTEGER,                     /* TAB_REP.CODE */
    NUMCOL   INTEGER,
    NN       SMALLINT,                    /* 0 ordinary, 1 unexplained, 2 unpaid leave, 3 lateness */
    TTL_COL  VARCHAR(255),
    KOD_COL  VARCHAR(50),
    CONSTRAINT PK_TAB_REP_COL PRIMARY KEY (CODE),
    CONSTRAINT UQ_TAB_REP_COL_NUM UNIQUE (COD_TR, NUMCOL)
);

/* ------------------------------------------------- time accounting scratch */

CREATE GENERATOR ID_GEN;                  /* session numbers */

CREATE TABLE TABCALC (
    U_ID      INTEGER NOT NULL,           /* session number */
    CODE      INTEGER NOT NULL,           /* event number */
    DT        TIMESTAMP,
    EV_N      SMALLINT,
    TYPEPASS  VARCHAR(1),
    CONSTRAINT PK_TABCALC PRIMARY KEY (U_ID, CODE)
);
CREATE INDEX TABCALC_DT ON TABCALC (U_ID, DT);

/* ------------------------------------------------------------ pass events */

CREATE GENERATOR G_LOGTAB_N;

/* Written by the checkpoint terminals (events 7 and 8) and the access-control system. */
CREATE TABLE LOGTAB (
    N          INTEGER NOT NULL,          /* G_LOGTAB_N, drawn by the writer */
    DT         TIMESTAMP,
    LOGTYPE    VARCHAR(16),
    EV_N       SMALLINT,
    OBJ_N      INTEGER,
    POBJ_T     INTEGER,
    POBJ_N     INTEGER,                   /* sensor, or KORV_TERMINAL.CODE */
    CLI_N      INTEGER,                   /* CLITAB.N */
    USER_ID    INTEGER,
    EV_TEXT    VARCHAR(64),
    CLI_TEXT   VARCHAR(64),
    POBJ_TEXT  VARCHAR(64),
    NUM_KD     VARCHAR(8),
    NUMBER_    VARCHAR(32),
    DTNOW      TIMESTAMP,
    OBJ_TEXT   VARCHAR(64),
    CONSTRAINT PK_LOGTAB PRIMARY KEY (N)
);
CREATE INDEX LOGTAB_CLI_DT ON LOGTAB (CLI_N, DT);
/* (DT, N): the archive's "order by DT, N" walks this index, so its first rows come without a sort. */
CREATE INDEX LOGTAB_DT ON LOGTAB (DT, N);
CREATE INDEX LOGTAB_USER_DT ON LOGTAB (USER_ID, DT);

/* Who is in at each terminal, kept by the terminal program. */
CREATE TABLE KORV_IN_TERMINAL (
    USER_ID   INTEGER NOT NULL,
    DATA_REG  TIMESTAMP,
    TERM_ID   INTEGER NOT NULL,           /* KORV_TERMINAL.CODE */
    CONSTRAINT PK_KORV_IN_TERMINAL PRIMARY KEY (USER_ID, TERM_ID)
);
CREATE INDEX KORV_IN_TERMINAL_TERM ON KORV_IN_TERMINAL (TERM_ID);

/* ------------------------------------------- keys assigned by the database */

SET TERM ^ ;

CREATE TRIGGER TIMETABLE_BI FOR TIMETABLE
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
    IF (NEW.CODE IS NULL OR NEW.CODE = 0) THEN
        NEW.CODE = GEN_ID(GEN_TIMETABLE, 1);
END^

CREATE TRIGGER HLDTAB_BI FOR HLDTAB
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
    IF (NEW.N IS NULL OR NEW.N = 0) THEN
        NEW.N = GEN_ID(GEN_HLDTAB, 1);
END^

SET TERM ; ^
