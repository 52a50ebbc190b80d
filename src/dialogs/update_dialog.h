#pragma once
// TForm5: the version notice with the way to the manual-update page. Shown
// modally by the sign-in dialog when the server asks for the update, and by
// the main window's "升级软件" button.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qingli {

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    QLabel* Panel1;
    QProgressBar* ProgressBar1;
    QPushButton* Button3;  // "手动升级"
    QPushButton* Button1;  // "开始升级"
    QPushButton* Button2;  // "取消升级"

public slots:
    void Button2Click();
    void Button3Click();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace qingli
