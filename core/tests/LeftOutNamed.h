#pragma once

// How a report window names what its workbook leaves out of a template, as the timesheets name
// it: the error list before the report opens.
#include "common/Workbook.h"
#include "common/tests/LeftOutParts.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/TFReportRun.h"

#include <QtTest>

#include <functional>

namespace core::tests {

// The report `make` makes (a click on the window's button) from the template `templatePath`,
// first as it stands: no error list; then carrying parts a workbook never shows: the list names
// them, nothing else is said, and the report opened goes without them.
inline void checkLeftOutNamed(const std::function<void()> &make, const QString &templatePath)
{
    core::MessageScript script;
    core::ReportOpenScript opened;
    ErrorListScript lists;
    make();
    QCOMPARE(opened.opened().size(), 1);
    QVERIFY(lists.shown().isEmpty());

    const QString added = common::testing::addPartsNeverShown(templatePath);
    QVERIFY2(added.isEmpty(), qPrintable(added));
    make();
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join(u'\n')));
    QCOMPARE(lists.shown().size(), 1);
    QCOMPARE(lists.shown().first(), common::testing::partsNeverShownLines(templatePath));
    QCOMPARE(opened.opened().size(), 2);
    QVERIFY(common::Workbook::open(opened.opened().last()).droppedParts().isEmpty());
}

} // namespace core::tests
