#pragma once
// TForm3: the member sign-in dialog shown once at start-up. It returns only
// after a successful sign-in has filled the MemberContext; "退出" and a
// server "exit" end the program.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qingli {

class TForm4;
class TForm5;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    // Deletes the updater's leftover hand-over files beside the executable.
    explicit TForm3(QWidget* parent = nullptr);

    // The registration and update dialogs this dialog opens (both kept by
    // the main window for the whole run).
    void setRegistrationDialog(TForm4* dialog);
    void setUpdateDialog(TForm5* dialog);

    // Where "登陆器账户.txt" lives: the folder given here, else
    // $QINGLI_DOCUMENTS_DIR, else the desktop's documents folder.
    static void setDocumentsFolder(const QString& folder);
    static QString rememberedFilePath();

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QCheckBox* CheckBox1;
    QLabel* Label3;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Label3Click();
    void CheckBox1Click(bool checked);

    // Closing other than by a successful sign-in is not possible.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readRememberedName();
    void updateRememberedFile(const QString& signedInName);

    TForm4* m_registration = nullptr;
    TForm5* m_update = nullptr;
};

}  // namespace qingli
