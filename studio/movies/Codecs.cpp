/*
 * Lists the video codecs registered in "system.ini" as a tree inside a fixed-size window.
 * Form_Load cuts the file into items and follows the section headings; each codec line goes to
 * addCodec, which looks for a root node with that code, makes one if there is none, and hangs the
 * details beneath it. The constructor leaves the tree empty, so Form_Load has to run before there
 * is anything to see, and a second run would add the details again.
 */
#include "studio/movies/Codecs.h"

#include "common/windowsapi/WindowsAPI.h"
#include "platform/basic/RuntimeError.h"
#include "studio/movies/Codec.h"

#include <QCloseEvent>
#include <QFile>
#include <QVBoxLayout>

namespace studio {
namespace {

// The root shows a description, so its code is kept under this role for node() to compare.
constexpr int KeyRole = Qt::UserRole;
constexpr QSize WindowSizePx{420, 420};

bool startsWith(const QString &item, const char *prefix) {
    return item.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

} // namespace

Codecs::Codecs()
    : codecs(new QTreeWidget(this))
    , Command1(new QPushButton(QStringLiteral("Exit"), this))
    , Label3(new ui::Label(QStringLiteral("This window shows all installed codecs in your system."),
                           this))
    , Label2(new ui::Label(
          QStringLiteral("CODEC (Compressor/Decompressor), compresses and decompresses image "
                         "data. Compression codecs can use software or hardware to carry out "
                         "their tasks."),
          this))
    , Label1(new ui::Label(
          QStringLiteral("Compression is used to reduce the size of the file on disk. "
                         "Compression can be lossless or lossy, in which some data is "
                         "discarded, on the assumption that the loss will not be noticeable "
                         "when the data is decompressed."),
          this)) {
    setWindowTitle(QStringLiteral("Installed Video Compressors"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint);
    codecs->setHeaderHidden(true);
    for (ui::Label *label : {Label3, Label2, Label1})
        label->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label3);
    // The stretch of 1 gives the tree the height the labels and the button leave over.
    layout->addWidget(codecs, 1);
    layout->addWidget(Label2);
    layout->addWidget(Label1);
    layout->addWidget(Command1, 0, Qt::AlignRight);
    setFixedSize(WindowSizePx);
    connect(Command1, &QPushButton::clicked, this, &Codecs::Command1_Click);
}

// Goes on past a failing step, so one bad line costs its own node and no more.
void Codecs::Form_Load() {
    QFile systemIni(windowsapi::GetWindowsFolder() + QStringLiteral("system.ini"));
    if (!systemIni.open(QIODevice::ReadOnly)) return;
    const QStringList items = DelimitedItems(systemIni.readAll());
    systemIni.close();
    // Holds the width of the last driver heading met; other headings don't reset it, and it is
    // empty before the first.
    QString bitWidth;
    for (const QString &item : items) {
        // The closing bracket in the prefix keeps "[DRIVERS32]" from matching here.
        if (startsWith(item, "[DRIVERS]"))
            bitWidth = QStringLiteral("16");
        else if (startsWith(item, "[DRIVERS32]"))
            bitWidth = QStringLiteral("32");
        else if (startsWith(item, "VIDC"))
            basic::resumeNext([&] { addCodec(item.mid(5, 4), bitWidth, item.mid(10)); });
    }
}

// A code listed twice gets no second node: its entries join the first one's.
void Codecs::addCodec(const QString &code, const QString &bitWidth, const QString &driverFile) {
    QTreeWidgetItem *root = node(code);
    // Looked up only for a new code, since each question reads the information file and may show a
    // message.
    if (!root) root = addRoot(code, GetCodecDescription(code));
    for (const QString &text :
         {QStringLiteral("Bits: ") + bitWidth + QStringLiteral(" bits"),
          QStringLiteral("Signature: ") + code, QStringLiteral("File: ") + driverFile})
        root->addChild(new QTreeWidgetItem(QStringList{text}));
}

// The tree owns the new item; the returned pointer is for adding children.
QTreeWidgetItem *Codecs::addRoot(const QString &key, const QString &text) {
    auto *root = new QTreeWidgetItem(QStringList{text});
    root->setData(0, KeyRole, key);
    codecs->addTopLevelItem(root);
    return root;
}

// Keys are told apart without regard to case, as the tree's keyed nodes are.
QTreeWidgetItem *Codecs::node(const QString &key) const {
    for (int i = 0; i < codecs->topLevelItemCount(); ++i) {
        QTreeWidgetItem *root = codecs->topLevelItem(i);
        if (root->data(0, KeyRole).toString().compare(key, Qt::CaseInsensitive) == 0) return root;
    }
    return nullptr;
}

// close() runs closeEvent, so the button and the title bar end the window the same way.
void Codecs::Command1_Click() {
    close();
}

void Codecs::closeEvent(QCloseEvent *event) {
    forgetDefaultInstance();
    QDialog::closeEvent(event);
}

} // namespace studio
