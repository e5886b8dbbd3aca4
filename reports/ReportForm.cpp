#include "reports/ReportForm.h"

#include "timeacc/TFReportParts.h"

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
    return e;
}

void startLeft(QDateEdit *from, QDateEdit *to)
{
    if (to->date() < from->date())
        to->setDate(from->date());
}

void endLeft(QDateEdit *from, QDateEdit *to)
{
    if (from->date() > to->date())
        from->setDate(to->date());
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
