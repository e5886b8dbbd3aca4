/*
 * Builds and takes apart the surroundings of a terminal window for one test. setUp makes the
 * database, settings and fake reader but no window, so a test can still add rows or change
 * settings before start creates the data module and the window on top of it.
 */
#pragma once

// The terminal of a widget test: a fresh database, a program folder whose Vantrodel.INI names
// it with a fake reader polled every 100 ms, scripted messages, a set clock, and the main
// window started on demand.
#include "TermTestDb.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/ReaderLine.h"
#include "common/tests/FakeCardReader.h"
#include "common/widgets/Messages.h"
#include "db/testing/TestDatabase.h"
#include "terminal/TFInsLog.h"
#include "terminal/TFMain.h"
#include "terminal/TMainDM.h"
#include "terminal/TermGlobals.h"

#include <QTemporaryDir>
#include <memory>

namespace termtest {

struct TerminalRig
{
    std::unique_ptr<dbtest::TestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<common::testing::FakeCardReader> m_reader;
    std::unique_ptr<core::MessageScript> m_msgs;
    std::unique_ptr<term::TMainDM> m_dm;
    std::unique_ptr<term::TFMain> m_w;

    db::Connection &conn() { return m_db->connection(); }
    common::IniFile &ini() { return *term::GIniFile; }
    term::TFInsLog *dialog() const { return m_w ? m_w->registrationDialog() : nullptr; }

    void setUp(const QDateTime &now)
    {
        m_db = std::make_unique<dbtest::TestDatabase>();
        m_dir = std::make_unique<QTemporaryDir>();
        term::initProgramFolder(m_dir->path());
        ini().writeString(QStringLiteral("LoginU"), QStringLiteral("Database"), m_db->params().database);
        ini().writeString(QStringLiteral("Считыватель"), QStringLiteral("Порт"), QStringLiteral("/dev/ttyFAKE"));
        ini().writeInteger(QStringLiteral("Считыватель"), QStringLiteral("Тайм аут"), 100);
        common::setFixedNow(now);
        // The line queue is shared by the whole process, so lines left by an earlier test would
        // otherwise reach this one.
        common::ReaderLine::clear();
        m_reader = std::make_unique<common::testing::FakeCardReader>();
        m_msgs = std::make_unique<core::MessageScript>();
    }

    // Users go before what they use: the window before the data module it refers to, the settings
    // before their folder, the database last.
    void tearDown()
    {
        m_w.reset();
        m_dm.reset();
        m_msgs.reset();
        m_reader.reset();
        common::setFixedNow({});
        term::GIniFile.reset();
        m_dir.reset();
        m_db.reset();
    }

    // For a second start reset m_w first: assigning m_dm destroys the old module, which a window
    // still standing refers to.
    bool start()
    {
        m_dm = std::make_unique<term::TMainDM>();
        m_w = std::make_unique<term::TFMain>(*m_dm);
        m_w->ReconnectPauseMs = 10;
        return m_w->FormCreate();
    }
};

} // namespace termtest
