#pragma once
// TCustomTrayIcon: the tool's icon in the desktop's notification area with
// a balloon message, over QSystemTrayIcon. Texts keep the byte limits of
// the notification record: tip 127, balloon text 255, balloon title 63
// bytes of the tool's code page, cut before a character that would not fit.

#include <QIcon>
#include <QObject>
#include <QString>

class QSystemTrayIcon;

namespace qingli {

class TCustomTrayIcon : public QObject {
    Q_OBJECT
public:
    enum MouseButton { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
    enum BalloonIconKind { biNone = 0, biInfo = 1, biWarning = 2, biError = 3 };

    static constexpr int kTipBytes = 127;
    static constexpr int kBalloonTextBytes = 255;
    static constexpr int kBalloonTitleBytes = 63;
    static constexpr int kDefaultBalloonMs = 3000;

    explicit TCustomTrayIcon(QObject* parent = nullptr);
    ~TCustomTrayIcon() override;

    // Shows or removes the icon; showing twice adds it once, hiding a
    // hidden icon does nothing.
    void SetShown(bool shown);
    bool Shown() const { return m_shown; }

    void SetBalloonText(const QString& text);
    void SetBalloonCaption(const QString& caption);
    void SetBalloonDuration(int ms);
    void SetBalloonIconKind(int kind);
    // Pops the balloon over the shown icon; false when the icon is hidden.
    bool PopBalloon();

    // The own image when one is set, else the application's icon (the
    // tool's own picture when the application has none).
    void UseDefaultImage();
    void SetImage(const QIcon& icon);

    QString BalloonText() const { return m_balloonText; }
    QString BalloonCaption() const { return m_balloonCaption; }
    int BalloonDuration() const { return m_balloonMs; }
    int BalloonIconKind() const { return m_iconKind; }
    QString Tip() const { return m_tip; }
    QIcon CurrentImage() const { return m_currentImage; }

    // Whether the desktop has a notification area at all.
    static bool isAvailable();
    // The tool's own picture (the application icon resource).
    static QIcon appIcon();
    // The longest start of text whose code-page form fits in maxBytes,
    // never ending inside a character.
    static QString CutToBytes(const QString& text, int maxBytes);

signals:
    // A mouse button was released over the icon (also for a double click).
    void MouseUp(qingli::TCustomTrayIcon* sender, int button);

private:
    void refreshTip();

    QSystemTrayIcon* m_icon = nullptr;
    bool m_shown = false;
    QIcon m_ownImage;
    QIcon m_currentImage;
    QString m_tip;
    QString m_balloonText;
    QString m_balloonCaption;
    int m_balloonMs = kDefaultBalloonMs;
    int m_iconKind = biNone;
};

}  // namespace qingli
