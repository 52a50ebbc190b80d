#pragma once
// A site's sign-in module: puts the site's sign-in entries into the account
// pop-up menu whenever its site becomes the active one.

namespace qingli {

class Workspace;

class SiteModule {
public:
    virtual ~SiteModule() = default;
    // Appends this site's entries to workspace.popupMenu() and records each
    // of them in workspace.SignInMenuItems() so the next switch removes them.
    virtual void RegisterEntries(Workspace& workspace) = 0;
};

}  // namespace qingli
