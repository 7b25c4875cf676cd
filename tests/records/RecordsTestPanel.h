/*
 * Builds a window holding three group boxes at fixed positions and hands them, with a zero-length
 * byte delay, a registry writer and callbacks that read and set the panel's own fields, to a
 * TRecordsController.
 */
#pragma once

// A record panel as the main window builds it: the three groups, a registry
// writer and the window's values, around a TRecordsController.

#include "commands/KXRegEdit.h"
#include "records/RecordsController.h"
#include "support/ByteDelay.h"
#include "support/OraSession.h"

#include <QGroupBox>
#include <QWidget>

#include <memory>

struct RecordsTestPanel
{
    QWidget window;
    QGroupBox* installer = new QGroupBox(QStringLiteral("설치자 정보"), &window);
    QGroupBox* grid = new QGroupBox(QStringLiteral("인증 정보"), &window);
    QGroupBox* install = new QGroupBox(QStringLiteral("설치 정보"), &window);
    TByteDelay delay;
    TKXRegEdit authReg;
    QString computer = QStringLiteral("DEMO-PC");
    QString vendor = QStringLiteral("V0100");
    bool filterEvents = true;
    // Declared last, so it is destroyed before the groups, delay and registry writer it was given.
    std::unique_ptr<TRecordsController> records;

    explicit RecordsTestPanel(TOraSession* session)
    {
        window.resize(881, 636);
        installer->setGeometry(0, 0, 881, 173);
        grid->setGeometry(0, 173, 881, 245);
        install->setGeometry(0, 418, 881, 197);
        delay.setDuration(0);
        TRecordsContext ctx;
        ctx.session = session;
        ctx.dialogParent = &window;
        ctx.byteDelay = &delay;
        ctx.authReg = &authReg;
        // The server counts as active only while a non-null session is connected; the bool
        // argument is ignored.
        ctx.isServerActive = [session](bool) { return session && session->Connected(); };
        // These callbacks capture this, so tests change computer, vendor or filterEvents on the
        // panel and the controller sees it on its next call.
        ctx.localComputerName = [this] { return computer; };
        ctx.loginVendorIdx = [this] { return vendor; };
        ctx.filterEventsEnabled = [this] { return filterEvents; };
        ctx.setFilterEventsEnabled = [this](bool on) { filterEvents = on; };
        records = std::make_unique<TRecordsController>(installer, grid, install, ctx);
        window.show();
    }
};
