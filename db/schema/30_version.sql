/* The first number (a of a.b.c.d) of the newest program version that has worked with this
   database, beside LASTMINVERSION, LASTRELEASE and LASTBUILD; null reads as 0. */
ALTER TABLE KORV_PARAMS ADD LASTMAJVERSION SMALLINT;
