#pragma once
// TForm4: registration of a new member, opened from the sign-in dialog's
// "注册账号" link. On success it closes and hands the new name and password
// to the sign-in dialog, which then only needs "登陆".

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace qingli {

class TForm3;

// The maker's web domain as the agreement names it.
inline constexpr const char* MakerDomain = "www.qingli.example";

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    void setSignInDialog(TForm3* dialog);

    // The agreement shown in RichEdit1, one entry per line.
    static QStringList agreementLines();

    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLabel* Label3;
    QLineEdit* Edit3;
    QLabel* Label4;
    QLineEdit* Edit4;
    QLabel* Label5;
    QTextEdit* RichEdit1;
    QPushButton* Button1;

public slots:
    void Button1Click();

private:
    TForm3* m_signIn = nullptr;
};

}  // namespace qingli
