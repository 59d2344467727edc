#pragma once
// The engine's text documents: Qt's own, but with lists whose items join and
// leave in time that does not grow with the list (Qt's lists re-walk every item
// each time one joins, so a long list took minutes to read).
#include <QTextDocument>

namespace ptext {

class TxDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit TxDocument(QObject* parent = nullptr);

protected:
    QTextObject* createObject(const QTextFormat& format) override;
};

} // namespace ptext
