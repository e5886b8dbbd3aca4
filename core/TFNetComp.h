#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace core::terminals {
class NetworkComputers;
}

// "Список компьютеров, найденных в сети": the computers the local network announces, listed
// in the background when the picker is created; a name may also be typed. On Accepted the
// caller reads NC.
class TFNetComp : public QDialog
{
    Q_OBJECT

public:
    // browser/arguments: the network browser to run instead of avahi-browse (tests).
    explicit TFNetComp(QWidget *parent = nullptr, const QString &browser = {}, const QStringList &arguments = {});
    ~TFNetComp() override;

    QString NC;                       // the chosen computer's name
    QListWidget *Computers = nullptr;
    QLineEdit *EComp = nullptr;       // the chosen or typed name
    QLabel *LState = nullptr;
    QPushButton *BBChoose = nullptr;
    QPushButton *BBExit = nullptr;
    core::terminals::NetworkComputers *network() const { return m_net; }

    void BBChooseClick();

private:
    core::terminals::NetworkComputers *m_net = nullptr;
};
