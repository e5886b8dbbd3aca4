#pragma once

#include <QDialog>

class QTextEdit;

// Error list ("Список ошибок"): the caller fills REList during a long job and shows the
// window only when it holds lines.
class TFErrList : public QDialog
{
    Q_OBJECT

public:
    explicit TFErrList(QWidget *parent = nullptr);

    QTextEdit *REList = nullptr;
    QString SPath;   // file name proposed when saving; empty: program folder + first line

    QStringList lines() const;
    void addLine(const QString &line);
    // The name the save dialog proposes.
    QString proposedFileName() const;
    // Writes every line, each followed by a line break, as single-byte (Windows-1251) text;
    // an existing file is overwritten. False when the file cannot be written.
    bool saveTo(const QString &fileName, QString *why = nullptr) const;

    void BBPrintClick();
    void BBSaveClick();
};
