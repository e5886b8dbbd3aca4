#pragma once

#include "common/Clock.h"
#include "core/Globals.h"

#include <QDateTime>
#include <tuple>
#include <type_traits>

namespace core::tests {

inline auto officeGlobals()
{
    return std::tie(GProgDir, GIniPath, GIniFile, GHelpFile, GReportsPath, GExcelProgID, GRusLang, GVersionText,
                    GFireKind, GFireKindName, GNmWEnd, GNightOn, GNightBeg, GNightLen, GEvenOn, GEvenBeg, GEvenLen,
                    GEvenName, GNoOutTruancy, GMultiDin, GManualEntry, GPhotoMode, GDefLevel, GOperCode, GOperNick,
                    GOperShortName, GRights, GOperDeps, GWorkDeps, GSessionNo);
}

template<typename... T>
std::tuple<std::decay_t<T>...> valuesOf(const std::tuple<T...> &refs)
{
    return refs;
}

// Keeps the office program's globals and the clock as a test found them: made in init() and
// dropped in cleanup(), so a check that fails half-way through a test leaves no fixed clock,
// dismissal kind, reports folder or operator behind for the next one.
class GlobalsGuard
{
public:
    GlobalsGuard() : m_saved(valuesOf(officeGlobals())) {}
    ~GlobalsGuard()
    {
        officeGlobals() = m_saved;
        common::setFixedNow(QDateTime());
    }
    GlobalsGuard(const GlobalsGuard &) = delete;
    GlobalsGuard &operator=(const GlobalsGuard &) = delete;

private:
    decltype(valuesOf(officeGlobals())) m_saved;
};

} // namespace core::tests
