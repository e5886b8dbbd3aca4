#pragma once

// A fresh database with the office data module attached to it and a settings file of its own,
// for the tests of the office windows.
#include "common/IniFile.h"
#include "common/Scrambler.h"
#include "core/Globals.h"
#include "core/Operators.h"
#include "core/TMainDM.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/testing/TestDatabase.h"

#include <QVariantMap>
#include <memory>

namespace core::tests {

// A fresh database, the data module attached to it and a settings file of its own.
struct Office
{
    dbtest::TestDatabase tdb;
    std::unique_ptr<common::IniFile> ini;
    std::unique_ptr<TMainDM> dm;

    Office()
        : Office(dbtest::TestDatabase::Options())
    {
    }
    explicit Office(const dbtest::TestDatabase::Options &options)
        : tdb(options)
    {
        ini = std::make_unique<common::IniFile>(tdb.folder() + u"/Korvantis.INI"_qs);
        GIniFile = ini.get();
        dm = std::make_unique<TMainDM>();
        MainDM = dm.get();
        dm->pFIBdbUrv.open(tdb.params());
        dm->terminalRunsHere = [] { return false; };   // whatever runs on the test's computer
        GOperCode = 1;
        GRights = u"ALL"_qs;
        GOperDeps = u"ALL"_qs;
        GWorkDeps = u"ALL"_qs;
    }
    ~Office()
    {
        dm.reset();
        MainDM = nullptr;
        GIniFile = nullptr;
    }

    void exec(const QString &sql, const QVariantMap &params = {})
    {
        db::Transaction tr(tdb.connection());
        db::Query q(tdb.connection(), tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.setParam(it.key(), it.value());
        q.exec();
        tr.commit();
    }
    QVariant scalar(const QString &sql, const QVariantMap &params = {})
    {
        db::Transaction tr(tdb.connection(), db::TransactionParams::reading());
        db::Query q(tdb.connection(), tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.setParam(it.key(), it.value());
        return q.scalar();
    }
    int addOperator(const QString &nick, const QString &password, const QString &rights, const QString &deps)
    {
        core::operators::OperatorEdit e;
        e.fName = u"Петров"_qs;
        e.sName = u"Иван"_qs;
        e.mName = u"Сергеевич"_qs;
        e.nick = nick;
        e.password = password;
        e.rights = rights;
        e.deps = deps;
        return core::operators::add(tdb.connection(), e);
    }
    void addDepartment(int code, const QString &name)
    {
        exec(u"insert into DEPARTMENT (CODE, NAME) values (:pC, :pN)"_qs, {{u"pC"_qs, code}, {u"pN"_qs, name}});
    }
};

} // namespace core::tests
