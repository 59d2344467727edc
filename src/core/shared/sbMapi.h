#pragma once
// Hands a new message (subject, body, attachments) to the user's mail program,
// which shows it for the user to complete and send. Goes through xdg-email.
#include <QString>
#include <QStringList>

class sbMapi {
public:
    static sbMapi& inst();
    // Returns true when the mail program took the message; failures are reported
    // to the user.
    bool Mail(const QString& sCp, const QString& sTx, const QStringList& sFL = {});
    // The program that composes the message ("xdg-email" unless a test sets another).
    static void setProgram(const QString& program);
};
