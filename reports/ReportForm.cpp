#include "reports/ReportForm.h"

#include "timeacc/TFReportParts.h"

#include "common/Clock.h"

#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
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
    typeWholeDates(e);
    return e;
}

namespace {

class WholeDateTyping : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *field = static_cast<QDateEdit *>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
            m_fresh = true;
            break;
        case QEvent::FocusOut:
            m_fresh = false;
            break;
        case QEvent::KeyPress: {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            const QLineEdit *line = field->findChild<QLineEdit *>();
            if (text.isEmpty() || !line)
                break;
            // A separator typed where the field has moved on by itself (a day or month typed
            // whole) is the one already passed: it must not skip a part.
            if (QStringLiteral("./-,").contains(text.front())) {
                const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
                if (at > 0 && !line->text().at(at - 1).isDigit())
                    return true;
            }
            const bool allSelected = line->hasSelectedText() && line->selectedText() == line->text();
            if (text.front().isDigit() && (m_fresh || allSelected)) {
                // A cleared field (its special text shown) starts from today's date.
                if (!field->specialValueText().isEmpty() && field->date() == field->minimumDate())
                    field->setDate(common::now().date());
                field->setSelectedSection(QDateTimeEdit::DaySection);
            }
            m_fresh = false;
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    bool m_fresh = false;
};

} // namespace

void typeWholeDates(QDateEdit *field)
{
    field->installEventFilter(new WholeDateTyping(field));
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
