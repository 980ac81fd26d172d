/*
  Sample ERP schema for the CreditCheck import service: the objects the service relies on and a
  stand-in for the ERP's own import. Used by the tests, the demo and the benchmarks.

  Run it with isql-fb on an empty database of dialect 3 with the default character set WIN1250:
    isql-fb -q -i db/sample/erp-schema.sql /path/to/erp.fdb

  Import rule of both procedures (aZeme = the country's Kod):
  - The staged rows of the country are the complete current list; only the last staged row of an
    ICO (highest Kod) counts.
  - CelkovyPocet: staged rows of the country. PonechanoStejne: ERP rows that the list repeats
    unchanged. SmazanoStare: ERP rows removed (no longer listed, or listed with other values).
    PridanoNove: rows added (newly listed, or listed with other values). A changed row thus
    counts once as removed and once as added.
  - When the country already had ERP rows and fewer than half of them stay unchanged, the
    procedure first deletes all of the country's rows and inserts the whole list (cheaper than
    a merge at that rate of change) and returns SmazanoVse = 'y'; otherwise 'n'.
  - An empty list changes nothing (an empty delivery is not taken as "no subjects at all"):
    everything stays, PonechanoStejne = the country's ERP rows.
  - Finally the country's staged rows are deleted.
*/

CREATE TABLE Zeme (
  Kod        SMALLINT NOT NULL,
  IsoZkratka VARCHAR(3) NOT NULL,
  Nazev      VARCHAR(60),
  CONSTRAINT PK_Zeme PRIMARY KEY (Kod)
);

CREATE TABLE CreditCheckInfo (
  Zeme             INTEGER NOT NULL,
  StazeniDat       TIMESTAMP,
  StazeniZaniklych TIMESTAMP,
  CONSTRAINT PK_CreditCheckInfo PRIMARY KEY (Zeme)
);

/* Staging of the active subjects; the index serves the import's lookups by ICO. */
CREATE TABLE CreditCheckDataTmp (
  Zeme      INTEGER NOT NULL,
  Kod       INTEGER NOT NULL,
  IdZaznamu BIGINT,
  Ico       VARCHAR(20) NOT NULL,
  Semafor   INTEGER
);
CREATE INDEX IX_CreditCheckDataTmp_Ico ON CreditCheckDataTmp (Zeme, Ico);

/* Staging of the defunct subjects. */
CREATE TABLE CreditCheckZanikTmp (
  Zeme INTEGER NOT NULL,
  Kod  INTEGER NOT NULL,
  Ico  VARCHAR(20) NOT NULL
);
CREATE INDEX IX_CreditCheckZanikTmp_Ico ON CreditCheckZanikTmp (Zeme, Ico);

/* The ERP's register of active subjects with their rating. */
CREATE TABLE CreditCheckData (
  Zeme      INTEGER NOT NULL,
  Ico       VARCHAR(20) NOT NULL,
  IdZaznamu BIGINT,
  Semafor   INTEGER,
  Zmeneno   TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_CreditCheckData PRIMARY KEY (Zeme, Ico)
);

/* The ERP's register of defunct subjects. */
CREATE TABLE CreditCheckZanik (
  Zeme    INTEGER NOT NULL,
  Ico     VARCHAR(20) NOT NULL,
  Zapsano TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_CreditCheckZanik PRIMARY KEY (Zeme, Ico)
);

INSERT INTO Zeme (Kod, IsoZkratka, Nazev) VALUES (203, 'CZ', 'Ceska republika');
INSERT INTO Zeme (Kod, IsoZkratka, Nazev) VALUES (703, 'SK', 'Slovenska republika');
INSERT INTO Zeme (Kod, IsoZkratka, Nazev) VALUES (276, 'DE', 'Nemecko');
COMMIT;

SET TERM ^ ;

CREATE PROCEDURE CreditCheckDataImport (aZeme INTEGER)
RETURNS (
  SmazanoVse      CHAR(1),
  CelkovyPocet    INTEGER,
  SmazanoStare    INTEGER,
  PonechanoStejne INTEGER,
  PridanoNove     INTEGER)
AS
  DECLARE VARIABLE Puvodne INTEGER;
  DECLARE VARIABLE Ruznych INTEGER;
BEGIN
  SmazanoVse = 'n';
  SmazanoStare = 0;
  PonechanoStejne = 0;
  PridanoNove = 0;

  SELECT COUNT(*), COUNT(DISTINCT Ico) FROM CreditCheckDataTmp WHERE Zeme = :aZeme
    INTO :CelkovyPocet, :Ruznych;
  SELECT COUNT(*) FROM CreditCheckData WHERE Zeme = :aZeme INTO :Puvodne;

  IF (CelkovyPocet = 0) THEN
  BEGIN
    PonechanoStejne = Puvodne;
    EXIT;
  END

  IF (Ruznych < CelkovyPocet) THEN
    DELETE FROM CreditCheckDataTmp t
     WHERE t.Zeme = :aZeme
       AND EXISTS (SELECT 1 FROM CreditCheckDataTmp n
                    WHERE n.Zeme = t.Zeme AND n.Ico = t.Ico AND n.Kod > t.Kod);

  IF (Puvodne > 0) THEN
    SELECT COUNT(*) FROM CreditCheckData d
     WHERE d.Zeme = :aZeme
       AND EXISTS (SELECT 1 FROM CreditCheckDataTmp t
                    WHERE t.Zeme = d.Zeme AND t.Ico = d.Ico
                      AND t.IdZaznamu IS NOT DISTINCT FROM d.IdZaznamu
                      AND t.Semafor IS NOT DISTINCT FROM d.Semafor)
      INTO :PonechanoStejne;

  IF (Puvodne > 0 AND PonechanoStejne * 2 < Puvodne) THEN
  BEGIN
    DELETE FROM CreditCheckData WHERE Zeme = :aZeme;
    SmazanoStare = ROW_COUNT;
    PonechanoStejne = 0;
    Puvodne = 0;
    SmazanoVse = 'y';
  END
  ELSE IF (Puvodne > PonechanoStejne) THEN
  BEGIN
    DELETE FROM CreditCheckData d
     WHERE d.Zeme = :aZeme
       AND NOT EXISTS (SELECT 1 FROM CreditCheckDataTmp t
                        WHERE t.Zeme = d.Zeme AND t.Ico = d.Ico
                          AND t.IdZaznamu IS NOT DISTINCT FROM d.IdZaznamu
                          AND t.Semafor IS NOT DISTINCT FROM d.Semafor);
    SmazanoStare = ROW_COUNT;
  END

  /* Into an empty register the whole list goes without a lookup per row. */
  IF (Puvodne = 0) THEN
    INSERT INTO CreditCheckData (Zeme, Ico, IdZaznamu, Semafor)
    SELECT t.Zeme, t.Ico, t.IdZaznamu, t.Semafor FROM CreditCheckDataTmp t WHERE t.Zeme = :aZeme;
  ELSE
    INSERT INTO CreditCheckData (Zeme, Ico, IdZaznamu, Semafor)
    SELECT t.Zeme, t.Ico, t.IdZaznamu, t.Semafor
      FROM CreditCheckDataTmp t
     WHERE t.Zeme = :aZeme
       AND NOT EXISTS (SELECT 1 FROM CreditCheckData d WHERE d.Zeme = t.Zeme AND d.Ico = t.Ico);
  PridanoNove = ROW_COUNT;

  DELETE FROM CreditCheckDataTmp WHERE Zeme = :aZeme;
END^

CREATE PROCEDURE CreditCheckZanikImport (aZeme INTEGER)
RETURNS (
  SmazanoVse      CHAR(1),
  CelkovyPocet    INTEGER,
  SmazanoStare    INTEGER,
  PonechanoStejne INTEGER,
  PridanoNove     INTEGER)
AS
  DECLARE VARIABLE Puvodne INTEGER;
  DECLARE VARIABLE Ruznych INTEGER;
BEGIN
  SmazanoVse = 'n';
  SmazanoStare = 0;
  PonechanoStejne = 0;
  PridanoNove = 0;

  SELECT COUNT(*), COUNT(DISTINCT Ico) FROM CreditCheckZanikTmp WHERE Zeme = :aZeme
    INTO :CelkovyPocet, :Ruznych;
  SELECT COUNT(*) FROM CreditCheckZanik WHERE Zeme = :aZeme INTO :Puvodne;

  IF (CelkovyPocet = 0) THEN
  BEGIN
    PonechanoStejne = Puvodne;
    EXIT;
  END

  IF (Ruznych < CelkovyPocet) THEN
    DELETE FROM CreditCheckZanikTmp t
     WHERE t.Zeme = :aZeme
       AND EXISTS (SELECT 1 FROM CreditCheckZanikTmp n
                    WHERE n.Zeme = t.Zeme AND n.Ico = t.Ico AND n.Kod > t.Kod);

  IF (Puvodne > 0) THEN
    SELECT COUNT(*) FROM CreditCheckZanik d
     WHERE d.Zeme = :aZeme
       AND EXISTS (SELECT 1 FROM CreditCheckZanikTmp t WHERE t.Zeme = d.Zeme AND t.Ico = d.Ico)
      INTO :PonechanoStejne;

  IF (Puvodne > 0 AND PonechanoStejne * 2 < Puvodne) THEN
  BEGIN
    DELETE FROM CreditCheckZanik WHERE Zeme = :aZeme;
    SmazanoStare = ROW_COUNT;
    PonechanoStejne = 0;
    Puvodne = 0;
    SmazanoVse = 'y';
  END
  ELSE IF (Puvodne > PonechanoStejne) THEN
  BEGIN
    DELETE FROM CreditCheckZanik d
     WHERE d.Zeme = :aZeme
       AND NOT EXISTS (SELECT 1 FROM CreditCheckZanikTmp t
                        WHERE t.Zeme = d.Zeme AND t.Ico = d.Ico);
    SmazanoStare = ROW_COUNT;
  END

  /* Into an empty register the whole list goes without a lookup per row. */
  IF (Puvodne = 0) THEN
    INSERT INTO CreditCheckZanik (Zeme, Ico)
    SELECT t.Zeme, t.Ico FROM CreditCheckZanikTmp t WHERE t.Zeme = :aZeme;
  ELSE
    INSERT INTO CreditCheckZanik (Zeme, Ico)
    SELECT t.Zeme, t.Ico
      FROM CreditCheckZanikTmp t
     WHERE t.Zeme = :aZeme
       AND NOT EXISTS (SELECT 1 FROM CreditCheckZanik d WHERE d.Zeme = t.Zeme AND d.Ico = t.Ico);
  PridanoNove = ROW_COUNT;

  DELETE FROM CreditCheckZanikTmp WHERE Zeme = :aZeme;
END^

SET TERM ; ^
COMMIT;
