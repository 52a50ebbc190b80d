#include "update_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app_state.h"
#include "local_text.h"
#include "ui_services.h"

namespace qingli {

namespace {
const QString kCaption = QStringLiteral("升级软件");
const QString kManual = QStringLiteral("手动升级");
const QString kStart = QStringLiteral("开始升级");
const QString kCancel = QStringLiteral("取消升级");
const QString kNoticeHead = QStringLiteral("您当前的版本为：%1 最新版本为：");
const QString kNoticeTail = QStringLiteral(" 建议升级软件！");
}  // namespace

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Panel1 = new QLabel(this);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setValue(0);
    Button3 = new QPushButton(kManual, this);
    Button1 = new QPushButton(kStart, this);
    Button1->setEnabled(false);  // the download comes with the updater
    Button2 = new QPushButton(kCancel, this);
    const struct { QObject* object; const char* name; } names[] = {
        {Panel1, "Panel1"}, {ProgressBar1, "ProgressBar1"}, {Button3, "Button3"},
        {Button1, "Button1"}, {Button2, "Button2"}};
    for (const auto& n : names) n.object->setObjectName(QLatin1String(n.name));
    for (QPushButton* button : {Button1, Button2, Button3}) button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1, 1);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    resize(384, 159);

    connect(Button2, &QPushButton::clicked, this, &TForm5::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm5::Button3Click);
}

void TForm5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Panel1->setText(kNoticeHead.arg(QString::fromUtf8(ProgramVersion)) + fromLocal(appState().context.lastver) +
                    kNoticeTail);
}

void TForm5::Button2Click() { reject(); }

void TForm5::Button3Click() { UiServices::openUrl(fromLocal(appState().context.updataurl)); }

}  // namespace qingli
