/*
 * Builds the controls that the report dialogs have in common. makeFoot creates the foot's widgets
 * as children of the form, and placeFoot puts them into the layout in a separate step, so a form
 * can create its own fields first and still add the foot as its last rows.
 */
#include "reports/ReportForm.h"

#include "timeacc/TFReportParts.h"

#include "common/widgets/WholeDates.h"

#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

QDateEdit *dateEdit(QWidget *parent, const QString &name, const QDate &date)
{
    auto *e = new QDateEdit(date, parent);
    e->setObjectName(name);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    common::typeWholeDates(e);
    return e;
}

FormFoot makeFoot(QDialog *form, const QString &runName, const QString &closeName)
{
    FormFoot f;
    f.run = new QPushButton(QStringLiteral("Создать"), form);
    f.run->setObjectName(runName);
    f.run->setAutoDefault(false);
    f.close = new QPushButton(QStringLiteral("Выход"), form);
    f.close->setObjectName(closeName);
    f.close->setAutoDefault(false);
    f.status = timeacc::statusLabel(form);
    f.bar = timeacc::progressBar(form);
    // Only the close button is wired here; the click of the run button is left for the form to
    // connect.
    QObject::connect(f.close, &QPushButton::clicked, form, &QDialog::reject);
    return f;
}

void placeFoot(QVBoxLayout *lay, const FormFoot &foot)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(foot.run);
    buttons->addWidget(foot.close);
    lay->addLayout(buttons);
    lay->addWidget(foot.status);
    lay->addWidget(foot.bar);
}

} // namespace reports
