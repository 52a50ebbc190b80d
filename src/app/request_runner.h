#pragma once
// Runs one member-server request off the UI thread while the UI thread waits
// in a nested event loop: windows repaint and timers run, but the caller's
// code does not continue until the reply (or the failure) is there.

#include <string>
#include <string_view>

#include "form_encoding.h"

class QAbstractButton;
class QString;

namespace qingli {

struct Settings;

// Posts the fields to the member server. While it runs, `button` (if given)
// is disabled and, when `busyCaption` is not empty, recaptioned; both are
// restored afterwards. Throws TransferError exactly as PostMemberForm does.
std::string RunMemberRequest(const Settings& settings, std::string_view path, const FormFields& fields,
                             QAbstractButton* button = nullptr, const QString* busyCaption = nullptr);

}  // namespace qingli
