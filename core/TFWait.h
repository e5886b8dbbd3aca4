#pragma once

#include <QDialog>

class QLabel;

// Wait window ("ЖДИТЕ !", a picture, no close button): shown without blocking around a
// long job and freed by its caller.
class TFWait : public QDialog
{
    Q_OBJECT

public:
    explicit TFWait(QWidget *parent = nullptr);

    // A line under the picture that says what is waited for.
    void setLine(const QString &text);
    QString line() const;

private:
    QLabel *m_line = nullptr;
};
