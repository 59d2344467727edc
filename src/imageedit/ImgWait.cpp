#include "imageedit/ImgWait.h"
#include "platform/image/ImgEngine.h"

#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace ImgWait {
namespace {
QProgressDialog* open(ImgEngine* engine, QWidget* anchor, const QString& text)
{
    auto* wait = new QProgressDialog(text, "ｷｬﾝｾﾙ", 0, 0, anchor ? anchor->window() : nullptr);
    wait->setWindowTitle("Fotrel");
    // Modal, so that nothing else starts while the worker has the picture.
    wait->setWindowModality(Qt::ApplicationModal);
    wait->setMinimumDuration(0);
    wait->setAutoClose(false);
    wait->setAutoReset(false);
    QObject::connect(wait, &QProgressDialog::canceled, engine, &ImgEngine::CancelLoad);
    // The engine says how far it is where ImageMagick reports it.
    auto* tick = new QTimer(wait);
    QObject::connect(tick, &QTimer::timeout, wait, [wait, engine] {
        const int p = engine->Progress();
        if (p < 0)
            return;
        wait->setMaximum(100);
        wait->setValue(p);
    });
    tick->start(100);
    wait->show();
    return wait;
}
} // namespace

void Attach(ImgEngine* engine, QWidget* anchor, std::function<void(QProgressDialog*)> shown)
{
    auto current = std::make_shared<QPointer<QProgressDialog>>();
    QPointer<QWidget> where(anchor);
    auto follow = [=](const QString& text, bool running) {
        if (!running) {
            // Gone before anything else is shown: a message asked next would
            // otherwise take the display as its parent and go with it.
            delete current->data();
            *current = nullptr;
            return;
        }
        *current = open(engine, where, text);
        if (shown)
            shown(*current);
    };
    QObject::connect(engine, &ImgEngine::decoding, engine,
                     [follow](bool running) { follow("画像を読み込んでいます...", running); });
    QObject::connect(engine, &ImgEngine::working, engine,
                     [follow](bool running) { follow("画像を処理しています...", running); });
}
} // namespace ImgWait
