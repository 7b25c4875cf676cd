-- A store's ERP database, reached from head office through a database link.

CREATE TABLE CM_STORE (
    STORE_IDX       VARCHAR2(13) NOT NULL PRIMARY KEY,
    STORE_CD        VARCHAR2(13),
    STORE_NM        VARCHAR2(40),
    CEO_NM          VARCHAR2(10),
    BIZ_NO          VARCHAR2(10),
    TEL_NO          VARCHAR2(14),
    CP_NO           VARCHAR2(14),
    ZIP_NO          VARCHAR2(6),
    ADDR            VARCHAR2(80),
    EMAIL_ADDR      VARCHAR2(40),
    HOME_PAGE       VARCHAR2(60),
    PWD             VARCHAR2(30),
    BIGO            VARCHAR2(100),
    USE_YN          CHAR(1) NOT NULL,
    SEND_YN         CHAR(1) NOT NULL,
    VENID           VARCHAR2(12)
);

CREATE TABLE SS_MASTER (
    STORE_IDX       VARCHAR2(13) NOT NULL,
    POS_NO          VARCHAR2(3) NOT NULL,
    AFF_NM          VARCHAR2(40),
    ERP_USE_YN      CHAR(1),
    SPAD_USE_YN     CHAR(1),
    VAN_GB          VARCHAR2(10),
    TM_NO           VARCHAR2(20),
    POS_NM          VARCHAR2(30),
    STORE_CD        VARCHAR2(13),
    IP_ADDR         VARCHAR2(20),
    USE_YN          CHAR(1) NOT NULL,
    SEND_YN         CHAR(1) NOT NULL,
    PRIMARY KEY (STORE_IDX, POS_NO)
);
