/*
 * Shows a list of error lines, prints it and saves it as a text file. The text widget is the only
 * store: addLine appends to it, and lines() reads it back for the proposed file name and for
 * saving.
 */
#include "core/TFErrList.h"

#include "common/Cp1251.h"
#include "common/WholeFile.h"
#include "core/Globals.h"
#include "common/widgets/Messages.h"
#include "core/WindowParts.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TFErrList::TFErrList(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FErrList"));
    setWindowTitle(QStringLiteral("Список ошибок"));
    REList = new QTextEdit(this);
    REList->setObjectName(QStringLiteral("REList"));
    REList->setReadOnly(true);

    auto *bPrint = new QPushButton(QStringLiteral("Печать"), this);
    bPrint->setObjectName(QStringLiteral("BBPrint"));
    auto *bSave = new QPushButton(QStringLiteral("Сохранить"), this);
    bSave->setObjectName(QStringLiteral("BBSave"));
    auto *bExit = new QPushButton(QStringLiteral("Выход"), this);
    bExit->setObjectName(QStringLiteral("BBExit"));
    connect(bPrint, &QPushButton::clicked, this, &TFErrList::BBPrintClick);
    connect(bSave, &QPushButton::clicked, this, &TFErrList::BBSaveClick);
    connect(bExit, &QPushButton::clicked, this, &QDialog::reject);

    QHBoxLayout *buttons = core::buttonRow({bPrint, bSave}, {bExit});
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(REList, 1);
    lay->addLayout(buttons);
    resize(640, 420);
}

QStringList TFErrList::lines() const
{
    const QString text = REList->toPlainText();
    // Splitting an empty text would give one empty line. The special case gives an empty list
    // instead, on which BBSaveClick and proposedFileName rely to see that there is nothing.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TFErrList::addLine(const QString &line)
{
    // Each append starts a new paragraph, which lines() gets back as a separate line.
    REList->append(line);
}

QString TFErrList::proposedFileName() const
{
    if (!SPath.isEmpty())
        return SPath;
    const QStringList l = lines();
    // With GProgDir "C:/Office/" and the first line "Import" the proposal is
    // "C:/Office/Import.txt".
    return GProgDir + (l.isEmpty() ? QString() : l.first()) + QStringLiteral(".txt");
}

bool TFErrList::saveTo(const QString &fileName, QString *why) const
{
    QByteArray text;
    // The last line gets its line break too: "a" and "b" become "a\nb\n". The whole text is built
    // in memory before the file is touched.
    for (const QString &line : lines())
        text += common::toCp1251(line) + '\n';
    return common::saveWholeFile(fileName, text, why);
}

void TFErrList::BBPrintClick()
{
    QPrinter printer;
    printer.setDocName(QStringLiteral("Error list"));
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() == QDialog::Accepted)
        REList->print(&printer);
}

void TFErrList::BBSaveClick()
{
    if (lines().isEmpty())
        return;
    const QString name = QFileDialog::getSaveFileName(this, QString(), proposedFileName(),
                                                      QStringLiteral("Текстовые файлы (*.txt)"));
    // An empty name means that the user cancelled the file dialog.
    if (name.isEmpty())
        return;
    QString why;
    if (!saveTo(name, &why))
        core::showError(QStringLiteral("Не удалось записать файл ") + name + u'\n' + why, this);
}
