#include "request_runner.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QPointer>
#include <QString>

#include <exception>
#include <thread>

#include "member_protocol.h"

namespace qingli {

std::string RunMemberRequest(const Settings& settings, std::string_view path, const FormFields& fields,
                             QAbstractButton* button, const QString* busyCaption) {
    QPointer<QAbstractButton> guarded(button);
    QString savedCaption;
    if (guarded) {
        savedCaption = guarded->text();
        if (busyCaption && !busyCaption->isEmpty()) guarded->setText(*busyCaption);
        guarded->setEnabled(false);
    }

    std::string body;
    std::exception_ptr failure;
    QEventLoop loop;
    const std::string pathCopy(path);
    std::thread worker([&] {
        try {
            body = PostMemberForm(settings, pathCopy, fields);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::AllEvents);
    worker.join();

    if (guarded) {
        guarded->setText(savedCaption);
        guarded->setEnabled(true);
    }
    if (failure) std::rethrow_exception(failure);
    return body;
}

}  // namespace qingli
