// Undo copies, the status line, the file details and the engine's error messages.
#include "imageedit/uPcE.h"
#include "platform/image/ImgEngine.h"
#include "platform/base/Prompt.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>

namespace {
// Digits in groups of three; 0 gives an empty text.
QString grouped(qint64 v)
{
    if (v == 0)
        return QString();
    QString s = QString::number(v < 0 ? -v : v);
    for (int i = int(s.size()) - 3; i > 0; i -= 3)
        s.insert(i, ',');
    return v < 0 ? "-" + s : s;
}

QString depthCode(int bits, bool grey)
{
    return QString::number((grey && (bits == 4 || bits == 8)) ? bits * 10 : bits) + ".";
}
} // namespace

QString uPcE::IkErrMsg(int code)
{
    static const QHash<int, QString> t = {
        {3, "ﾒﾓﾘｴﾗｰが発生しました"},
        {4, "ｻﾎﾟｰﾄ外の機能です"},
        {5, "設定値が不正です"},
        {6, "ﾌｧｲﾙが不正です"},
        {7, "ｲﾒｰｼﾞが不正です"},
        {8, "Twain_32.dllがﾛｰﾄﾞできません"},
        {9, "描画ｴﾗｰが発生しました"},
        {10, "対象外のｲﾒｰｼﾞです"},
        {11, "実行順序ｴﾗｰが発生しました"},
        {12, "ADFに用紙がｾｯﾄされていません (UI非表示のみ)"},
        {13, "ﾃﾞｼﾞﾀﾙｶﾒﾗに画像がない (UI非表示のみ)"},
        {14, "DLLがﾛｰﾄﾞされていません"},
        {15, "通信ｴﾗｰが発生しました"},
        {16, "ﾌｧｲﾙが見つかりません"},
        {17, "ﾌｧｲﾙが壊れています"},
        {18, "ﾀｲﾑｵｰﾊﾞｰで処理をｷｬﾝｾﾙしました"},
        {19, "ﾊﾟｽﾜｰﾄﾞ､ﾕｰｻﾞ名が異なりｱｸｾｽができません"},
        {20, "ﾌｧｲﾙがｵｰﾌﾟﾝできません"},
        {21, "ﾌｧｲﾙが作成できません"},
        {22, "ﾌｧｲﾙが書き込みできません"},
        {23, "ﾌｧｲﾙが読み込みできません"},
        {24, "表示ｲﾒｰｼﾞﾃﾞｰﾀがありません"},
        {101, "Twain_32.dllにｴﾝﾄﾘﾎﾟｲﾝﾄがありません"},
        {102, "ﾃﾞｰﾀｿｰｽﾏﾈｰｼﾞｬやﾃﾞｰﾀｿｰｽがｵｰﾌﾟﾝされていません､もしくはｵｰﾌﾟﾝできません"},
        {103, "ﾃﾞｰﾀｿｰｽがありません"},
        {104, "ﾃﾞｰﾀｿｰｽは既に最大数のｱﾌﾟﾘｹｰｼｮﾝに接続されています"},
        {105, "ﾃﾞｰﾀｿｰｽまたはﾃﾞｰﾀｿｰｽﾏﾈｰｼﾞｬでｴﾗｰが発生しました"},
        {106, "認識できませんﾄﾘﾌﾟﾚｯﾄ (TWAIN - DG_XXX / DAT_XXX / MSG_XXX)"},
        {107, "ｽｷｬﾝﾃﾞﾊﾞｲｽの電源を確認して下さい"},
        {108, "ﾌｨｰﾀﾞｰに用紙が詰まりました"},
        {109, "ﾌｨｰﾀﾞｰに複数の用紙が取り込まれました"},
        {110, "解像度が不正です"},
    };
    if (code == 0 || code == 1)
        return QString();
    return t.value(code, "その他のｴﾗｰが発生しました");
}

void uPcE::ShowIkErr(ImgEngine* e)
{
    const QString m = IkErrMsg((e ? e : ikImg)->LastError());
    if (!m.isEmpty())
        Prompt::MsgBox(m);
}

// Reads the picture's facts again: its depth, and the size and resolution
// kept for the status (72 dpi where the file names none).
bool uPcE::ReadInfo(int& bits)
{
    const bool ok = ikImg->InfoRefresh();
    bits = ikImg->Bits();
    m_w = ikImg->Width();
    m_h = ikImg->Height();
    m_dpiX = ikImg->DpiX() ? ikImg->DpiX() : 72;
    m_dpiY = ikImg->DpiY() ? ikImg->DpiY() : 72;
    return ok;
}

void uPcE::StStatus()
{
    if (!hasImage())
        return;
    int bits = 0;
    ReadInfo(bits);
    const qint64 fsz = nFileSZ();
    QString t = "ｲﾒｰｼﾞｻｲｽﾞ:" + grouped(ikImg->DataSize()) + "  色数:" + grouped(qint64(1) << bits) + " ("
        + QString::number(bits) + "bit)";
    if (fsz != 0)
        t += "  ﾌｧｲﾙｻｲｽﾞ: " + grouped(fsz);
    m_bit = depthCode(bits, ikImg->Grey());
    emit eStPcTyp(m_file, m_bit, t);
}

void uPcE::FileInfo()
{
    if (!hasImage())
        return;
    int bits = 0;
    m_ret = ReadInfo(bits);
    const QStringList lines = {"ｲﾒｰｼﾞｻｲｽﾞ: " + grouped(ikImg->DataSize()),
                               "巾: " + grouped(qint64(m_w)) + "ﾋﾟｸｾﾙ",
                               "高さ: " + grouped(qint64(m_h)) + "ﾋﾟｸｾﾙ",
                               "解像度巾: " + grouped(m_dpiX) + "ﾋﾟｸｾﾙ/ｲﾝﾁ",
                               "解像度高さ: " + grouped(m_dpiY) + "ﾋﾟｸｾﾙ/ｲﾝﾁ",
                               "色数: " + grouped(qint64(1) << bits) + " (" + QString::number(bits) + "bit)",
                               "ﾌｧｲﾙｻｲｽﾞ: " + grouped(nFileSZ())};
    const QString text = lines.join("\n") + "\n\n***  Clipboard に貼り付けました";
    if (auto* cb = QGuiApplication::clipboard()) {
        cb->clear();
        cb->setText(text);
    }
    Prompt::MsgBox(text);
}

bool uPcE::UndoPush(int h)
{
    if (m_work.isEmpty() || !hasImage())
        return true;
    // Names never repeat within an instance, so a dropped old copy leaves no gap.
    // Copies are PNG, quickly compressed and keeping the depth and transparency;
    // 16-bit pictures stay bitmaps (small already, and PNG has no such depth).
    const bool png = ImgEngine::BitsOf(h ? h : ikImg->Image()) != 16;
    const QString path =
        m_work + QString("$$Undo%1.%2").arg(++m_undoSerial, 3, 10, QChar('0')).arg(png ? "png" : "bmp");
    m_loaded = path;
    const QString keepName = ikImg->FileName, keepComment = ikImg->Comment;
    ikImg->FileName = path;
    ikImg->Comment.clear();
    ikImg->QuickExact = true;
    m_ret = ikImg->Save(png ? ImgFmt::Png : ImgFmt::BmpRaw, h);
    ikImg->QuickExact = false;
    ikImg->FileName = keepName;
    ikImg->Comment = keepComment;
    if (!m_ret)
        return !ikImg->Cancelled();
    m_undo.push_back(path);
    // Keep the history within its disk allowance and its count, dropping the oldest.
    qint64 total = 0;
    for (const QString& f : m_undo)
        total += QFileInfo(f).size();
    while (m_undo.size() > 1 && (total > UndoCap || m_undo.size() > 32767)) {
        total -= QFileInfo(m_undo.front()).size();
        QFile::remove(m_undo.front());
        m_undo.pop_front();
    }
    return true;
}

void uPcE::UndoDropCancelled()
{
    if (!ikImg->Cancelled() || m_undo.empty())
        return;
    QFile::remove(m_undo.back());
    m_undo.pop_back();
}

void uPcE::UndoPop()
{
    if (m_undo.empty())
        return;
    const QString path = m_undo.back();
    if (!QFileInfo::exists(path))
        return;
    const QString keepName = ikImg->FileName;
    // the copy is a picture of the same file: what that file held beyond it still counts
    const ImgEngine::Source held = ikImg->SourceOf();
    ikImg->FileName = path;
    m_ret = ikImg->Load();
    ikImg->FileName = keepName;
    if (!m_ret)
        return;
    ikImg->SetSource(held);
    m_coment.clear();
    ikImg->Draw(m_view);
    m_loaded = path;
    StStatus();
    m_undo.pop_back();
    QFile::remove(path);
    if (m_undo.empty())
        SetEdtMode("読込");
    else
        m_tdrawn = false;
}

void uPcE::UndoClear()
{
    for (const QString& f : m_undo)
        QFile::remove(f);
    m_undo.clear();
}
