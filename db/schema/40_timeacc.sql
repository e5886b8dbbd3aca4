/*
 * The event procedures of the time accounting. They copy one person's pass events of a time
 * window into the session's scratch table TABCALC, check their sequence and add the person's
 * leave passes. A site may replace their bodies; the office program then reads the month's
 * events through them day by day instead of in one pass (the month path compares these
 * bodies with the database's own).
 *
 * TABCALC rows of a day: the events (EV_N 7 entry, 8 exit; other LOGTAB events are not
 * copied), numbered 1, 2, ... in the order DT, LOGTAB.N, with TYPEPASS empty; then a start
 * and an end row (EV_N 0, TYPEPASS "0" paid or "1" unpaid) for each leave pass, numbered after
 * the events, so at equal times the events come first.
 */

SET TERM ^ ;

/* The person's latest card of the period (CARD1) and the one before it (CARD2); 0 = none. */
CREATE PROCEDURE FINDUSERCARD (DR1 TIMESTAMP, DR2 TIMESTAMP, USID INTEGER)
RETURNS (CARD1 INTEGER, CARD2 INTEGER)
AS
DECLARE VARIABLE N INTEGER;
BEGIN
    CARD1 = 0;
    CARD2 = 0;
    FOR SELECT CLI_N FROM HIST_PCARD
         WHERE USER_ID = :USID AND CARD_STS = 1 AND CLI_N <> 0 AND DATE_START <= :DR2
           AND (DATE_END >= :DR1 OR DATE_END IS NULL)
         ORDER BY DATE_START DESC, HIST_ID DESC
          INTO :N
    DO
    BEGIN
        IF (CARD1 = 0) THEN
            CARD1 = N;
        ELSE IF (N <> CARD1) THEN
        BEGIN
            CARD2 = N;
            LEAVE;
        END
    END
END^

/* Entries and exits of either card between DV1 and DV2 (both included); with KONT not 0
   only those of that zone's sensors. */
CREATE PROCEDURE SELMANEVENT (DV1 TIMESTAMP, DV2 TIMESTAMP, CARD1 INTEGER, CARD2 INTEGER, KONT INTEGER,
                              CURRUS INTEGER)
AS
DECLARE VARIABLE K INTEGER;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE DT TIMESTAMP;
DECLARE VARIABLE EV SMALLINT;
BEGIN
    SELECT COALESCE(MAX(CODE), 0) FROM TABCALC WHERE U_ID = :CURRUS INTO :K;
    FOR SELECT L.N, L.DT, L.EV_N FROM LOGTAB L
         WHERE L.CLI_N IN (:CARD1, :CARD2) AND L.CLI_N <> 0 AND L.DT >= :DV1 AND L.DT <= :DV2
           AND L.EV_N IN (7, 8)
           AND (COALESCE(:KONT, 0) = 0
                OR EXISTS (SELECT 1 FROM D_IN_KONT S WHERE S.COD_KONT = :KONT AND S.SNS_N = L.POBJ_N))
         ORDER BY L.DT, L.N
          INTO :N, :DT, :EV
    DO
    BEGIN
        K = K + 1;
        INSERT INTO TABCALC (U_ID, CODE, DT, EV_N, TYPEPASS) VALUES (:CURRUS, :K, :DT, :EV, NULL);
    END
END^

/* NROW: the number of event rows; ERRIN / ERROUT: two entries / two exits follow each other. */
CREATE PROCEDURE CHECKTABCALC (CURRUS INTEGER)
RETURNS (NROW INTEGER, ERRIN INTEGER, ERROUT INTEGER)
AS
DECLARE VARIABLE EV SMALLINT;
DECLARE VARIABLE PREV SMALLINT;
BEGIN
    NROW = 0;
    ERRIN = 0;
    ERROUT = 0;
    PREV = 0;
    FOR SELECT EV_N FROM TABCALC
         WHERE U_ID = :CURRUS AND (TYPEPASS IS NULL OR TYPEPASS = '')
         ORDER BY DT, CODE
          INTO :EV
    DO
    BEGIN
        NROW = NROW + 1;
        IF (EV = 7 AND PREV = 7) THEN
            ERRIN = 1;
        IF (EV = 8 AND PREV = 8) THEN
            ERROUT = 1;
        PREV = EV;
    END
END^

/* A start and an end row for each leave pass of the person that meets the window
   [LOGB, LOGE] (cut to it), numbered after MCOD and the rows already there; M: the unpaid
   passes' time inside the shift [DBEG, ENDD] less the lunch [DIN1, DIN2], each moment once,
   in days (a paid pass is working time: it takes nothing off the norm). */
CREATE PROCEDURE INSCALCLPASS (CURRUS INTEGER, USID INTEGER, LOGB TIMESTAMP, LOGE TIMESTAMP, DBEG TIMESTAMP,
                               ENDD TIMESTAMP, DIN1 TIMESTAMP, DIN2 TIMESTAMP, MCOD INTEGER)
RETURNS (M DOUBLE PRECISION)
AS
DECLARE VARIABLE K INTEGER;
DECLARE VARIABLE TP VARCHAR(1);
DECLARE VARIABLE B TIMESTAMP;
DECLARE VARIABLE E TIMESTAMP;
DECLARE VARIABLE X TIMESTAMP;
DECLARE VARIABLE Y TIMESTAMP;
DECLARE VARIABLE COVERED TIMESTAMP;
DECLARE VARIABLE MS DOUBLE PRECISION;
BEGIN
    SELECT COALESCE(MAX(CODE), 0) FROM TABCALC WHERE U_ID = :CURRUS INTO :K;
    IF (COALESCE(:MCOD, 0) > K) THEN
        K = MCOD;
    MS = 0;
    COVERED = DBEG;
    FOR SELECT TYPEPASS, DATBEG, DATEND FROM LEAVEPASS
         WHERE USER_ID = :USID AND DATBEG < :LOGE AND DATEND > :LOGB
         ORDER BY DATBEG, CODE
          INTO :TP, :B, :E
    DO
    BEGIN
        TP = COALESCE(NULLIF(TRIM(TP), ''), '1');
        K = K + 1;
        INSERT INTO TABCALC (U_ID, CODE, DT, EV_N, TYPEPASS) VALUES (:CURRUS, :K, MAXVALUE(:B, :LOGB), 0, :TP);
        K = K + 1;
        INSERT INTO TABCALC (U_ID, CODE, DT, EV_N, TYPEPASS) VALUES (:CURRUS, :K, MINVALUE(:E, :LOGE), 0, :TP);
        X = MAXVALUE(B, DBEG, COVERED);
        Y = MINVALUE(E, ENDD);
        IF (TP = '1' AND Y > X) THEN
        BEGIN
            MS = MS + DATEDIFF(MILLISECOND FROM X TO Y);
            IF (DIN2 > DIN1 AND MINVALUE(Y, DIN2) > MAXVALUE(X, DIN1)) THEN
                MS = MS - DATEDIFF(MILLISECOND FROM MAXVALUE(X, DIN1) TO MINVALUE(Y, DIN2));
            COVERED = Y;
        END
    END
    M = MS / 86400000;
END^

SET TERM ; ^
