#pragma once
// What the sign-in recipes need of an embedded browser. Texts are bytes in
// the tool's code page; the implementation converts at the page boundary.

#include <stdexcept>
#include <string>

namespace qingli {

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Browser {
public:
    virtual ~Browser() = default;
    // Starts loading; returns at once.
    virtual void Navigate(const std::string& url) = 0;
    virtual void Refresh() = 0;
    // True from the start of a navigation or reload until it has finished.
    virtual bool Busy() const = 0;
    // False while no page is loaded.
    virtual bool HasDocument() const = 0;
    // Runs the code in the page's own scope and waits for it to finish.
    // Throws ScriptError when there is no document, the code does not parse,
    // it throws, or the page does not answer in time.
    virtual void RunScript(const std::string& code) = 0;
    // document.body's text ("" when there is none).
    virtual std::string BodyText() = 0;
    virtual std::string Title() = 0;
    // The component name, e.g. "systemlistsiteWebBrowser_0_0".
    virtual std::string Name() const = 0;
};

}  // namespace qingli
