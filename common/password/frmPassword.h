// The password prompt that guards the toolbar commands of the webcam program and the baby
// monitor: it compares what the user types, exactly and case included, with PREF/PASSWORD of
// the settings tree of the program that shows it ("VELSTRO", "Nidora"), read protected at
// every change. Its verdict is PasswordAccepted, which the caller reads once the modal prompt
// has closed. A stored password this user cannot unseal accepts nothing, not even an empty
// entry, and the prompt says how to reset it.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The verdict of the last prompt: true only when it closed on Enter over the right password.
extern bool PasswordAccepted;

class frmPassword : public QDialog {
    Q_OBJECT
public:
    explicit frmPassword(const QString &application, QWidget *parent = nullptr);

    // Shows a prompt modally over parent and answers PasswordAccepted once it has closed.
    static bool Ask(const QString &application, QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *Passw;

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void Passw_Change();
    void Passw_Enter();
    bool matchesStoredPassword() const;

    QString application_;
};
