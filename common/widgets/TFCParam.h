#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;

namespace common {
class IniFile;
}

// The connection dialog of both programs ("Параметры соединения с БД"): writes the database,
// the user and the scrambled password under section Sect of the settings file Ini; it does not
// try the connection itself. `scramble` turns the typed password into the stored text (each
// program has its own key). A file that cannot be written is reported and the dialog stays open.
class TFCParam : public QDialog
{
    Q_OBJECT

public:
    using Scrambler = std::function<QString(const QString &)>;
    TFCParam(common::IniFile *ini, Scrambler scramble, QWidget *parent = nullptr);

    QString Sect;
    QLineEdit *EBase = nullptr;
    QLineEdit *EUser = nullptr;
    QLineEdit *EPass = nullptr;

    // Why the connection failed, shown under the heading (empty: hidden).
    void setReason(const QString &text);

    void BBOKClick();

private:
    common::IniFile *m_ini;
    Scrambler m_scramble;
    QLabel *m_reason = nullptr;
};
