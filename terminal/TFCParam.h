#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace term {

// The terminal's connection dialog ("Параметры соединения с БД"): writes the database, the
// user and the password scrambled with the terminal's key under section Sect of
// "Vantrodel.INI"; it does not try the connection itself.
class TFCParam : public QDialog
{
    Q_OBJECT

public:
    explicit TFCParam(QWidget *parent = nullptr);

    QString Sect;
    QLineEdit *EBase = nullptr;
    QLineEdit *EUser = nullptr;
    QLineEdit *EPass = nullptr;

    // Why the connection failed, shown under the heading.
    void setReason(const QString &text);
    void BBOKClick();

private:
    QLabel *m_reason = nullptr;
};

} // namespace term
