#include "tray_icon.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include "local_text.h"

// The resource lives in a static library: register it before first use.
static void initAppResources() {
    Q_INIT_RESOURCE(app);
}

namespace qingli {

namespace {

// Length of the GB18030 character that starts at bytes[i].
size_t charLength(const std::string& bytes, size_t i) {
    auto byte = [&](size_t k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
    if (byte(i) < 0x80) return 1;
    unsigned second = byte(i + 1);
    return (second >= 0x30 && second <= 0x39) ? 4 : 2;
}

}  // namespace

QString TCustomTrayIcon::CutToBytes(const QString& text, int maxBytes) {
    const std::string local = toLocal(text);
    if (maxBytes < 0) maxBytes = 0;
    if (local.size() <= static_cast<size_t>(maxBytes)) return text;
    size_t end = 0;
    while (end < local.size()) {
        size_t next = end + charLength(local, end);
        if (next > static_cast<size_t>(maxBytes)) break;
        end = next;
    }
    return fromLocal(std::string_view(local).substr(0, end));
}

QIcon TCustomTrayIcon::appIcon() {
    initAppResources();
    return QIcon(QStringLiteral(":/app/qingli.png"));
}

bool TCustomTrayIcon::isAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TCustomTrayIcon::TCustomTrayIcon(QObject* parent) : QObject(parent), m_icon(new QSystemTrayIcon(this)) {
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::DoubleClick: emit MouseUp(this, mbLeft); break;
        case QSystemTrayIcon::Context: emit MouseUp(this, mbRight); break;
        case QSystemTrayIcon::MiddleClick: emit MouseUp(this, mbMiddle); break;
        case QSystemTrayIcon::Unknown: break;
        }
    });
    refreshTip();
    UseDefaultImage();
}

TCustomTrayIcon::~TCustomTrayIcon() {
    m_icon->hide();
}

void TCustomTrayIcon::refreshTip() {
    m_tip = CutToBytes(QGuiApplication::applicationDisplayName(), kTipBytes);
    m_icon->setToolTip(m_tip);
}

void TCustomTrayIcon::SetImage(const QIcon& icon) {
    m_ownImage = icon;
}

void TCustomTrayIcon::UseDefaultImage() {
    m_currentImage = m_ownImage;
    if (m_currentImage.isNull()) m_currentImage = QApplication::windowIcon();
    if (m_currentImage.isNull()) m_currentImage = appIcon();
    m_icon->setIcon(m_currentImage);
}

void TCustomTrayIcon::SetShown(bool shown) {
    if (shown == m_shown) return;
    m_shown = shown;
    UseDefaultImage();
    if (shown) {
        refreshTip();
        m_icon->show();
    } else {
        m_icon->hide();
    }
}

void TCustomTrayIcon::SetBalloonText(const QString& text) {
    m_balloonText = CutToBytes(text, kBalloonTextBytes);
}

void TCustomTrayIcon::SetBalloonCaption(const QString& caption) {
    m_balloonCaption = CutToBytes(caption, kBalloonTitleBytes);
}

void TCustomTrayIcon::SetBalloonDuration(int ms) {
    m_balloonMs = ms;
}

void TCustomTrayIcon::SetBalloonIconKind(int kind) {
    m_iconKind = kind;
}

bool TCustomTrayIcon::PopBalloon() {
    if (!m_shown || !m_icon->isVisible()) return false;
    QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::NoIcon;
    switch (m_iconKind) {
    case biInfo: icon = QSystemTrayIcon::Information; break;
    case biWarning: icon = QSystemTrayIcon::Warning; break;
    case biError: icon = QSystemTrayIcon::Critical; break;
    default: break;
    }
    m_icon->showMessage(m_balloonCaption, m_balloonText, icon, m_balloonMs);
    return true;
}

}  // namespace qingli
