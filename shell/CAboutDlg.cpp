/*
 * Places text lines, a link and an OK button at fixed positions in a box of fixed size, and paints
 * two pictures straight onto the dialog. The texts are settled once in the constructor, from the
 * instance number and the current document, so a later change of drive shows only in a new box.
 * The pictures are loaded again at each paint.
 */
#include "CAboutDlg.h"

#include <QBitmap>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "CRVKApp.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CStaticURL.h"
#include "Resources.h"

namespace res = rvk::res;

namespace {

QLabel* Line(const std::string& text, const char* name, int y, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(name);
    label->setGeometry(12, y, 170, 16);
    return label;
}

// White is the picture's transparent colour.
void DrawTransparent(QPainter& painter, QPoint at, const QImage& image) {
    // A picture that could not be loaded is left out, and the rest of the box still appears.
    if (image.isNull()) return;
    QPixmap pixmap = QPixmap::fromImage(image);
    // Only pure white is masked out; a nearly white pixel is still drawn.
    pixmap.setMask(pixmap.createMaskFromColor(Qt::white));
    painter.drawPixmap(at, pixmap);
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(IDD, parent) {
    setObjectName("CAboutDlg");
    setWindowTitle(QString::fromStdString(res::LoadString(res::IDS_ABOUT_TITLE, InstanceNumber)));
    setFixedSize(300, 190);
    // Every control on the button-face colour.
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    Line(res::LoadString(res::AFX_IDS_APP_TITLE, InstanceNumber), "Title", 12, this);
    Line(res::LoadString(res::IDS_VERSION, InstanceNumber), "Version", 30, this);
    Line(res::kCopyrightNotice, "Notice", 48, this);
    // Stays empty without a document, a device or an id; the label is made all the same, with no
    // text.
    std::string serial;
    if (CRVKDoc* doc = theApp.CurrentDocument;
        doc && doc->m_pDevice && !doc->m_pDevice->m_analyzerId.empty())
        serial = "S/N: " + doc->m_pDevice->m_analyzerId;
    Line(serial, "SerialNumber", 66, this);
    m_link = new CStaticURL(res::kMakerWebSite, this);
    m_link->setObjectName("Link");
    m_link->setGeometry(12, 100, 170, 16);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OK");
    ok->setDefault(true);
    ok->setGeometry(12, 150, 75, 24);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

void CAboutDlg::paintEvent(QPaintEvent* event) {
    CDialog::paintEvent(event);
    QPainter painter(this);
    DrawTransparent(painter, {190, 9}, res::LoadBitmap(res::IDB_ABOUT_DISC));
    DrawTransparent(painter, {155, 130}, res::LoadBitmap(res::IDB_ABOUT_TRACE));
}
